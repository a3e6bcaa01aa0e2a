/*
 * Tag lookups walk an object's tag chain node by node, while phong, tag copying and render
 * settings are forwarded to a host table that is looked up afresh on each call. The forwarders
 * test the table and the handles they need first, so a failed test gives a null handle or no
 * action.
 */
#include "plugin/host_polygons.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

// The polygon service, when the host's table is recent enough to hold one.
const HxPolygonService* Polygons() {
  const HxHostInterface* api = HostApi();
  // The extent test comes before the read: in a shorter table the `polygon` field would lie beyond
  // its end.
  if (api == nullptr || !HX_RECORD_HOLDS(api, HxHostInterface, polygon)) return nullptr;
  return api->polygon;
}

}  // namespace

HostTag FindTagByName(const HostObject& op, std::int32_t type, std::string_view name) {
  for (HostTag tag = op.GetFirstTag(); tag; tag = tag.GetNext()) {
    // The type is compared first, so names are read only from tags of the right type.
    if (tag.GetType() == type && tag.GetName() == name) return tag;
  }
  return HostTag();
}

void RemoveTagByName(const HostObject& op, std::int32_t type, std::string_view name) {
  if (!op) return;
  // One call frees one tag; a second tag with the same type and name stays.
  if (HostTag tag = FindTagByName(op, type, name)) tag.Free();
}

HostTag SetPhong(const HostObject& op, bool on, bool angleLimit, double angle) {
  const HxPolygonService* service = Polygons();
  if (service == nullptr || !op) return HostTag();
  return HostTag(service->set_phong(op.handle(), on ? 1 : 0, angleLimit ? 1 : 0, angle));
}

void CopyTagsTo(const HostObject& source, const HostObject& destination, TagCopyChoice choice,
                bool hierarchical) {
  const HxPolygonService* service = Polygons();
  if (service == nullptr || !source || !destination) return;
  service->copy_tags_to(source.handle(), destination.handle(), choice.visible, choice.variable,
                        hierarchical ? 1 : 0);
}

HostContainer GetActiveRenderSettings(const HostDocument& document) {
  const HxPolygonService* service = Polygons();
  if (service == nullptr || !document) return HostContainer();
  return HostContainer(service->render_settings(document.handle()));
}

}  // namespace hyxel
