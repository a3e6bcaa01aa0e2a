#include "plugin/host_types.h"

namespace hyxel {

HostTime HostTime::FromSeconds(double seconds) {
  constexpr std::int64_t kDenominator = 1'000'000'000;
  constexpr double kLimit = 9.0e9;              // keeps seconds x denominator inside 64 bits
  if (!(seconds > -kLimit)) seconds = -kLimit;  // NaN too
  if (seconds > kLimit) seconds = kLimit;
  return {static_cast<std::int64_t>(std::llround(seconds * kDenominator)), kDenominator};
}

}  // namespace hyxel
