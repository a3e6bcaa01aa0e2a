// Creating the particle material on request.

#include "source/particles/particle_material.h"

#include "source/particles/particle_importer_ids.h"

namespace hyxel {

HostNode FindParticleMaterial(HostObject op) {
  HostNode found;
  for (HostNode tag = op.GetFirstTag(); tag; tag = tag.GetNext()) {
    if (tag.GetType() != HX_TYPE_TAG_TEXTURE) continue;
    HostNode material = tag.Container().GetLink(HX_TEXTURE_TAG_MATERIAL);
    if (!material) continue;
    HostNode shader = material.Container().GetLink(HX_MATERIAL_COLOR_SHADER);
    // The loop goes on after a match, so a later texture tag overrides an earlier one.
    if (shader && shader.GetType() == kParticleShaderId) found = material;
  }
  return found;
}

void CreateParticleMaterial(HostObject op) {
  HostDocument document = HostDocument::Active();
  // Looking for an existing material first makes a repeated request harmless: no second material
  // or tag is added.
  if (!document || FindParticleMaterial(op)) return;
  HostNode shader = HostNode::Alloc(kParticleShaderId);
  HostNode material = HostNode::Alloc(HX_TYPE_MATERIAL);
  if (!shader || !material) {
    shader.Free();
    material.Free();
    return;
  }
  HostNode last;
  for (HostNode tag = op.GetFirstTag(); tag; tag = tag.GetNext()) last = tag;
  // The tag is made before anything enters the document, so a failure here leaves the document
  // unchanged. Until the inserts below, shader and material belong to this function, and each
  // failure path has to free them. With no tags on the object, last is a null handle.
  HostNode tag = op.MakeTag(HX_TYPE_TAG_TEXTURE, last);
  if (!tag) {
    shader.Free();
    material.Free();
    return;
  }
  material.SetName("HX Particle Material");
  material.Container().SetLink(HX_MATERIAL_COLOR_SHADER, shader);
  document.InsertShader(shader);
  document.InsertMaterial(material);
  tag.Container().SetLink(HX_TEXTURE_TAG_MATERIAL, material);
}

}  // namespace hyxel
