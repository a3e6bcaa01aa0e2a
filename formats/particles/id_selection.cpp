// The id-based choice of the particles a load percentage keeps.

#include "formats/particles/id_selection.h"

#include <cmath>

namespace hyxel {

IdSelection::IdSelection(float percentage)
    : all_(percentage == 100.0f),
      step_(static_cast<float>(100.0 / static_cast<double>(percentage))),
      threshold_(static_cast<float>((1.0 / static_cast<double>(step_)) * 0.5)) {}

bool IdSelection::Keeps(std::int32_t id) const {
  // Keep the ids that lie within `threshold_` of a multiple of `step_`. The arithmetic stays
  // in single precision so that every reader keeps exactly the same ids.
  const float x = static_cast<float>(id) / step_;
  float fraction = x - std::trunc(x);
  if (fraction > 0.5f) fraction = 1.0f - fraction;
  return fraction < threshold_;
}

}  // namespace hyxel
