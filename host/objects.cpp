/*
 * Answers questions about type derivation and fills a node's container with its starting
 * parameters. BaseType gives one step up the derivation chain, and IsInstanceOf repeats that step
 * until it meets the wanted base or 0. SetObjectDefaults asks IsObject first, so a node of another
 * kind keeps its data and its dirty state untouched.
 */
#include "host/objects.h"

#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

// The type a host type derives from, 0 for none.
std::int32_t BaseType(std::int32_t type) {
  switch (type) {
    case HX_TYPE_POLYGON:
      return HX_TYPE_POINT_OBJECT;
    default:
      return 0;
  }
}

bool IsObject(const Node& node) {
  // A plugin's registered kind decides alone, so its type id need not appear in the switch.
  if (node.plugin() != nullptr) return node.plugin()->kind == HX_PLUGIN_OBJECT;
  switch (node.type()) {
    case HX_TYPE_POLYGON:
    case HX_TYPE_LIGHT:
    case HX_TYPE_CAMERA:
    case HX_TYPE_EMITTER:
    case HX_TYPE_NULL:
    case HX_TYPE_RENDER_INSTANCE:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsInstanceOf(std::int32_t type, std::int32_t base) {
  // A polygon is compared first as itself, then as a point object. Type 0 matches nothing, not
  // even base 0.
  for (std::int32_t t = type; t != 0; t = BaseType(t)) {
    if (t == base) return true;
  }
  return false;
}

void SetObjectDefaults(Node& node) {
  if (!IsObject(node)) return;
  Container& data = node.data();
  data.SetVector(HX_OBJECT_COLOR, {0.8, 0.8, 0.8});
  data.SetInt32(HX_OBJECT_USE_COLOR, 0);
  if (node.type() == HX_TYPE_CAMERA) {
    data.SetReal(HX_CAMERA_FOCAL_LENGTH, 36.0);
    data.SetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
    data.SetBool(HX_CAMERA_NEAR_CLIP_ENABLED, false);
    data.SetReal(HX_CAMERA_NEAR_CLIP, 0.0);
    data.SetBool(HX_CAMERA_FAR_CLIP_ENABLED, false);
    data.SetReal(HX_CAMERA_FAR_CLIP, 100000.0);
  }
  node.ClearDirty();
}

}  // namespace hyxel::host
