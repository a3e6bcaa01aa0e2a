#pragma once
// The arithmetic of the melt material: the weight of a fluid's map at a sample, and folding
// one material's result into the sample by that weight.

#include <cstdint>
#include <span>

#include "plugin/host_interface.h"

namespace hyxel {

// The exponent for a blend bias: 1 - bias, never below 0 (a bias of 1 or more makes every
// weight 1).
float MeltWeightExponent(double blendBias);

// The map's value at the sample, interpolated over the hit polygon's corners as a float,
// raised to `exponent`. A corner index outside the map contributes 0, a value below 0 counts
// as 0; an empty map gives 0 without the power.
float MeltWeight(std::span<const float> map, const HxMaterialSample& sample, float exponent);

// Folds `result` (a material's calculation `operation` on a copy of `sample`) into `sample`
// with weight `w`.
void FoldMaterialResult(std::int32_t operation, const HxMaterialSample& result, float w,
                        HxMaterialSample& sample);

}  // namespace hyxel
