// Float vector lengths computed in double.

#include "utilities/vector_length.h"

#include <cmath>

namespace hyxel {

// Computes vector lengths by squaring and summing in double, rounding only the result.
float VectorLengthSquared(float x, float y, float z) {
  const double dx = x, dy = y, dz = z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

float VectorLength(float x, float y, float z) {
  // 1e30 squared overflows float but not double, so that length survives.
  const double dx = x, dy = y, dz = z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace hyxel
