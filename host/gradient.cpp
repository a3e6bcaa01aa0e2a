/*
 * Keeps knots sorted by position and blends linearly between the two around a position, after
 * bending the blend factor by the left knot's bias. The constructor's sort is what lets Evaluate
 * use a binary search.
 */
#include "host/gradient.h"

#include <algorithm>
#include <cmath>

namespace hyxel::host {

namespace {

HxVector KnotColor(const HxGradientKnot& knot) {
  return {knot.color.x * knot.brightness, knot.color.y * knot.brightness,
          knot.color.z * knot.brightness};
}

// Moves the blend's middle to `bias`: u^(log 0.5 / log bias), the identity for bias 0.5.
double Biased(double u, double bias) {
  if (!(bias > 0.0 && bias < 1.0) || bias == 0.5) return u;
  // For bias 0.25 the exponent is 0.5, so u = 0.25 gives 0.5: the even mix moves to a quarter of
  // the span.
  return std::pow(u, std::log(0.5) / std::log(bias));
}

}  // namespace

Gradient::Gradient(std::vector<HxGradientKnot> knots) : knots_(std::move(knots)) {
  std::stable_sort(
      knots_.begin(), knots_.end(),
      [](const HxGradientKnot& a, const HxGradientKnot& b) { return a.position < b.position; });
}

HxVector Gradient::Evaluate(double position) const {
  if (knots_.empty()) return {0, 0, 0};
  if (std::isnan(position)) position = 0.0;
  if (position <= knots_.front().position) return KnotColor(knots_.front());
  if (position >= knots_.back().position) return KnotColor(knots_.back());
  // The two returns above guarantee a knot on both sides, so neither right nor right - 1 leaves
  // the vector.
  auto right =
      std::upper_bound(knots_.begin(), knots_.end(), position,
                       [](double p, const HxGradientKnot& knot) { return p < knot.position; });
  const HxGradientKnot& b = *right;
  const HxGradientKnot& a = *(right - 1);
  const double span = b.position - a.position;
  const double u = span > 0.0 ? Biased((position - a.position) / span, a.bias) : 1.0;
  const HxVector ca = KnotColor(a), cb = KnotColor(b);
  return {ca.x + (cb.x - ca.x) * u, ca.y + (cb.y - ca.y) * u, ca.z + (cb.z - ca.z) * u};
}

}  // namespace hyxel::host
