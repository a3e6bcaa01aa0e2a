/*
 * Serves three steps of a material preview: filling the preview document, putting a copy of the
 * material on its cube, and rendering the document into a bitmap. The steps share nothing but the
 * document that their messages carry. Attaching finds the cube by the name it got when the scene
 * was built, so the scene has to be built first for the material to show. Without a document each
 * step does nothing and returns true.
 */
#include "source/meshes/melt_preview.h"

#include "plugin/host_container.h"
#include "plugin/host_polygons.h"
#include "plugin/host_preview.h"
#include "plugin/host_utilities.h"

namespace hyxel {

namespace {

HostObject Place(HostObject op, const HostVector& position) {
  HostMatrix matrix;  // no rotation
  matrix.off = position;
  op.SetMl(matrix);
  return op;
}

}  // namespace

bool BuildMeltPreviewScene(const HxPreviewSceneMessage& message) {
  HostDocument document(message.document);
  if (!document) return true;
  HostObject cube = HostObject::Alloc(HX_TYPE_CUBE);
  // An object that cannot be allocated is left out of the scene; the function still returns true.
  if (cube) {
    HostContainer bc = cube.Container();
    bc.SetVector(HX_CUBE_SIZE, {200, 200, 200});
    bc.SetInt32(HX_CUBE_SEGMENTS_X, 1);
    bc.SetInt32(HX_CUBE_SEGMENTS_Y, 1);
    bc.SetInt32(HX_CUBE_SEGMENTS_Z, 1);
    cube.SetName("cube");
    document.InsertObject(cube);
  }
  HostObject light = HostObject::Alloc(HX_TYPE_LIGHT);
  if (light) {
    light.SetName("Light");
    document.InsertObject(light);
    Place(light, {-400, 400, -400});
    light.Container().SetVector(HX_LIGHT_PARAMETER_90000, {0, 0, 1});
  }
  if (message.camera != nullptr) Place(HostObject(message.camera), {0, 0, -400});
  return true;
}

bool AttachMeltPreview(const HostNode& material, HxPreviewAttachMessage& message) {
  HostDocument document(message.document);
  if (!document) return true;
  HostNode copy = material.Copy();
  // Leaves `handled` unset, unlike the path without a cube, which still marks the request as
  // handled.
  if (!copy) return false;  // the copy (and its links) could not be made
  document.InsertMaterial(copy);
  if (HostObject cube = FindObjectByName(document.GetFirstObject(), "cube")) {
    HostTag last;
    // Walks to the end so that the texture tag goes after the tags already there; `last` stays
    // null if the cube has none.
    for (HostTag tag = cube.GetFirstTag(); tag; tag = tag.GetNext()) last = tag;
    HostTag texture = cube.MakeTag(HX_TYPE_TAG_TEXTURE, last);
    texture.Container().SetLink(HX_TEXTURE_TAG_MATERIAL, copy);
  }
  message.handled = 1;
  return true;
}

bool RenderMeltPreview(HxPreviewRenderMessage& message) {
  HostDocument document(message.document);
  // A result other than -1 means the request already has its outcome, so it is not rendered again.
  if (message.result != -1 || !document) return true;
  OwnedContainer settings;
  // The size and the other setting below are changed in this copy, not in the settings of the
  // document.
  settings->CopyFrom(GetActiveRenderSettings(document));
  std::int32_t width = 0, height = 0;
  GetBitmapSize(message.bitmap, width, height);
  settings->SetReal(HX_RENDER_WIDTH, width);
  settings->SetReal(HX_RENDER_HEIGHT, height);
  settings->SetInt32(HX_RENDER_SETTING_5002, 1);
  ClearBitmap(message.bitmap, {0, 0, 0});
  document.ExecutePasses(true, true, false);
  message.result = RenderToBitmap(document, settings.get(), message.bitmap, 9, message.thread);
  return true;
}

}  // namespace hyxel
