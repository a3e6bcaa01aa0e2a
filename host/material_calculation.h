#pragma once
// The calculations of any material in a render: plug-in materials through their class record,
// host materials (HX_TYPE_MATERIAL) from their parameters.

#include <cstdint>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Node;

// Host materials: the surface gives colour, transparency and reflection, the alpha
// HX_MATERIAL_ALPHA (default 1); displacement adds HX_MATERIAL_DISPLACEMENT and the normal
// becomes HX_MATERIAL_NORMAL where they are set, else both are left as they are.
void InitMaterialCalculation(Node* material, HxMaterialSample* sample, std::int32_t kind);
void CalculateMaterial(Node* material, std::int32_t operation, HxMaterialSample* sample);
std::int32_t MaterialRenderInfo(Node* material);

// Prepares a plug-in material for a render (true when it must be released after it), and
// releases it.
bool PrepareMaterial(Node* material, HxMaterialRender* render);
void ReleaseMaterial(Node* material);

}  // namespace hyxel::host
