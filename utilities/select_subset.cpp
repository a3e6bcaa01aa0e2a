// Even thinning of an element range by a percentage.

#include "utilities/select_subset.h"

namespace hyxel {

SubsetSelection SelectSubset(std::int32_t count, float percentage) {
  SubsetSelection selection;
  if (count < 0) count = 0;
  if (percentage >= 100.0f) {
    selection.keptCount = count;
    return selection;
  }
  selection.all = false;
  if (!(percentage > 0.0f)) return selection;  // zero, negative or NaN keeps nothing
  const float ratio = percentage / 100.0f;
  const auto kept = static_cast<std::int32_t>(static_cast<float>(count) * ratio);
  selection.keptCount = kept;
  selection.indices.assign(static_cast<std::size_t>(kept), 0);
  // Walk the elements from the end so that each slot keeps the lowest index mapping to it;
  // the slots are filled back to front, which leaves the list ascending.
  for (std::int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::int32_t>(static_cast<float>(i) * ratio);
    if (k < kept) selection.indices[static_cast<std::size_t>(kept - 1 - k)] = count - 1 - i;
  }
  return selection;
}

}  // namespace hyxel
