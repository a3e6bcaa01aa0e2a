#pragma once
// The material slots of a node class record. They convert the instance without a check: the
// record must allocate only MaterialData instances, as RegisterNodePlugin makes it.

#include "plugin/host_interface.h"

namespace hyxel {

void FillMaterialSlots(HxNodeClass& record);

}  // namespace hyxel
