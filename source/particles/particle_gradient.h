#pragma once
// The colour gradient that the importer's display and the particle shader start with.

#include <vector>

#include "plugin/host_interface.h"

namespace hyxel {

// Blue (0, 0, 1) at 0 and red (1, 0, 0) at 1, brightness 1, bias 0.5.
inline std::vector<HxGradientKnot> DefaultGradientKnots() {
  return {HxGradientKnot{{0, 0, 1}, 1.0, 0.0, 0.5, 0}, HxGradientKnot{{1, 0, 0}, 1.0, 1.0, 0.5, 0}};
}

}  // namespace hyxel
