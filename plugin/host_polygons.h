#pragma once
// The host's polygon-object services and the tag utilities built on them: tags found and
// removed by name, the phong tag, copying a generator's tags onto what it built, and the
// document's active render settings. A host whose table lacks the service answers neutral
// values (no tag, no settings) and copies nothing.

#include <cstdint>
#include <string_view>

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

// The first tag of `type` on `op` whose name is exactly `name`, in tag order.
HostTag FindTagByName(const HostObject& op, std::int32_t type, std::string_view name);
// Frees the first such tag, if any; a null object is ignored.
void RemoveTagByName(const HostObject& op, std::int32_t type, std::string_view name);

// On: the object's phong tag (reused when it has one) with the given angle limit and angle
// (radians). Off: removes it and answers a null handle.
HostTag SetPhong(const HostObject& op, bool on, bool angleLimit, double angle);

// Chooses tags by kind: 1 only those that are, 0 only those that are not, -1 either.
struct TagCopyChoice {
  std::int32_t visible = -1;
  std::int32_t variable = -1;
};
void CopyTagsTo(const HostObject& source, const HostObject& destination, TagCopyChoice choice,
                bool hierarchical);

// The document's active render settings; a null handle when the host has none.
HostContainer GetActiveRenderSettings(const HostDocument& document);

}  // namespace hyxel
