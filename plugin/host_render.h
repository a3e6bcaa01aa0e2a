#pragma once
// Render geometry from the host: primitives generated as polygon objects.

#include <cstdint>

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

// A primitive (HX_TYPE_SPHERE, HX_TYPE_DISC) with `parameters`, as a polygon object the
// caller owns; a null handle for other types or a host without the render service.
HostObject MakePrimitive(std::int32_t type, const HostContainer& parameters);

}  // namespace hyxel
