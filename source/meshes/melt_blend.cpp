/*
 * Turns the value of a map at a shading sample into a blend weight, and folds one material's
 * result into the sample with it. The bias gives an exponent, the exponent and the interpolated
 * map value give the weight, and the weight scales what the current operation contributes. No
 * state is kept between calls: the sample is changed in place, so results folded one after another
 * build up in it.
 */
#include "source/meshes/melt_blend.h"

#include <algorithm>
#include <cmath>

namespace hyxel {

namespace {

float At(std::span<const float> map, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < map.size()
             ? map[static_cast<std::size_t>(index)]
             : 0.0f;
}

// own + other × w, computed in single precision as the blend always was.
double Add(double own, double other, float w) {
  return static_cast<double>(static_cast<float>(own) + static_cast<float>(other) * w);
}

void AddVector(HxVector& own, const HxVector& other, float w) {
  own = {Add(own.x, other.x, w), Add(own.y, other.y, w), Add(own.z, other.z, w)};
}

}  // namespace

float MeltWeightExponent(double blendBias) {
  // A bias of 0.25 gives the exponent 0.75; a bias of 3 gives -2, which is raised to 0.
  return std::max(0.0f, static_cast<float>(1.0 - blendBias));
}

float MeltWeight(std::span<const float> map, const HxMaterialSample& sample, float exponent) {
  // Has to come before the power: with an exponent of 0, pow(0, 0) is 1 and a missing map would
  // get full weight.
  if (map.empty()) return 0.0f;
  const double sum = At(map, sample.corners[1]) * sample.weights[1] +
                     At(map, sample.corners[0]) * sample.weights[0] +
                     At(map, sample.corners[2]) * sample.weights[2] +
                     At(map, sample.corners[3]) * sample.weights[3];
  // Clamped before the power, because a negative base with a fractional exponent gives NaN. A
  // value of 0.25 with exponent 0.5 weighs 0.5.
  const float value = std::max(0.0f, static_cast<float>(sum));
  return std::pow(value, exponent);
}

void FoldMaterialResult(std::int32_t operation, const HxMaterialSample& result, float w,
                        HxMaterialSample& sample) {
  switch (operation) {
    case HX_CALC_DISPLACE: {
      const double wd = w;
      // Moves towards the result instead of adding it: x = 10 with a result of 20 and weight 0.25
      // becomes 12.5.
      sample.position = {sample.position.x + (result.position.x - sample.position.x) * wd,
                         sample.position.y + (result.position.y - sample.position.y) * wd,
                         sample.position.z + (result.position.z - sample.position.z) * wd};
      break;
    }
    case HX_CALC_NORMAL:
      // Summed as weighted, not normalised again: the renderer normalises what it shades.
      AddVector(sample.normal, result.normal, w);
      break;
    case HX_CALC_SURFACE:
      AddVector(sample.color, result.color, w);
      AddVector(sample.transparency, result.transparency, w);
      AddVector(sample.reflection, result.reflection, w);
      // A ray pointer cannot be weighted, so the last one that is not null replaces the earlier
      // one, whatever the weight.
      if (result.transparency_ray != nullptr) sample.transparency_ray = result.transparency_ray;
      if (result.reflection_ray != nullptr) sample.reflection_ray = result.reflection_ray;
      break;
    case HX_CALC_TRANSPARENCY:
      AddVector(sample.transparency, result.transparency, w);
      break;
    case HX_CALC_ALPHA:
      sample.alpha = Add(sample.alpha, result.alpha, w);
      break;
    case HX_CALC_VOLUMETRIC:
      AddVector(sample.color, result.color, w);
      AddVector(sample.transparency, result.transparency, w);
      break;
    default:
      break;
  }
}

}  // namespace hyxel
