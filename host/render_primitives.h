#pragma once
// Primitives the host generates as polygon objects: spheres and discs.

#include <cstdint>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Container;
class Host;
class Node;

// A sphere (HX_TYPE_SPHERE: radius 1110, segments 1111) or a disc (HX_TYPE_DISC: inner and
// outer radius 1160, 1161, rings 1162, segments 1163) as a polygon object (HX_TYPE_POLYGON)
// that the caller owns, centred on the origin; a disc lies in the XZ plane facing +Y. The
// object's container keeps the primitive's type in HX_PRIMITIVE_TYPE and its parameters. Null
// for other types. Segments are at least 3; missing parameters take the primitive's defaults.
inline constexpr std::int32_t HX_PRIMITIVE_TYPE = 1;
Node* MakePrimitive(Host& host, std::int32_t type, const Container& parameters);

}  // namespace hyxel::host
