#pragma once
// Colour gradients of the reference host: knots with a colour, a brightness, a position and a
// bias, evaluated at positions 0..1.

#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Gradient {
 public:
  // Knots in any order; they are sorted by position.
  explicit Gradient(std::vector<HxGradientKnot> knots);

  // The colour at `position`: before the first knot its colour, after the last knot its
  // colour, between two knots a blend whose middle lies at the left knot's bias (0.5 is an
  // even blend). Each knot's colour is scaled by its brightness. A position that is not a
  // number reads as 0.
  HxVector Evaluate(double position) const;

 private:
  std::vector<HxGradientKnot> knots_;
};

}  // namespace hyxel::host
