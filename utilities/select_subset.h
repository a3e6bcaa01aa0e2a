#pragma once
// Even thinning of an element range by a percentage, used by the mesh readers to load a
// share of the faces.

#include <cstdint>
#include <vector>

namespace hyxel {

struct SubsetSelection {
  bool all = true;                    // keep every element, in order (no index list)
  std::vector<std::int32_t> indices;  // ascending element indices when `all` is false
  std::int32_t keptCount = 0;
};

// Chooses evenly spread elements of [0, count): all of them at 100 percent or more,
// otherwise count × percentage / 100 (truncated) indices in ascending order.
SubsetSelection SelectSubset(std::int32_t count, float percentage);

}  // namespace hyxel
