#pragma once
// One triangle of a mesh frame.

#include <cstdint>

namespace hyxel {

// One triangle: zero-based vertex indices in memory order. Mesh files store them c, b, a.
struct MeshFace {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
};

}  // namespace hyxel
