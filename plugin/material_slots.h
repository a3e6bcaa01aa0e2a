#pragma once
// The material slots of a node class record.

#include "plugin/host_interface.h"

namespace hyxel {

void FillMaterialSlots(HxNodeClass& record);

}  // namespace hyxel
