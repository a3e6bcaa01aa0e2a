/*
 * Has the host generate a primitive and wraps the returned pointer in an object handle.
 */
#include "plugin/host_render.h"

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxRenderService* Render() {
  const HxHostInterface* api = HostApi();
  // The order matters: `render` must lie within the outer table and be non-null before the inner
  // table's extent can be tested.
  return api && HX_RECORD_HOLDS(api, HxHostInterface, render) && api->render &&
                 HX_RECORD_HOLDS(api->render, HxRenderService, make_primitive)
             ? api->render
             : nullptr;
}

}  // namespace

HostObject MakePrimitive(std::int32_t type, const HostContainer& parameters) {
  const HxRenderService* render = Render();
  return HostObject(render ? render->make_primitive(type, parameters.handle(), 1.0) : nullptr);
}

}  // namespace hyxel
