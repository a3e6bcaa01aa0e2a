// The reason texts of fixed-size particle record reading.

#include "formats/particles/fixed_records.h"

namespace hyxel {

std::size_t ExpectedKeptCount(std::size_t count, float percentage) {
  if (!(percentage > 0.0f)) return 0;
  if (percentage >= 100.0f) return count;
  const auto expected = static_cast<std::size_t>(static_cast<double>(count) * percentage / 100.0);
  return std::min(count, expected + count / 64 + 16);
}

}  // namespace hyxel
