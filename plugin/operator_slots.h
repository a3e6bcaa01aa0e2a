#pragma once
// The graph-operator slots of a node class record.

#include "plugin/host_interface.h"

namespace hyxel {

void FillOperatorSlots(HxNodeClass& record);

}  // namespace hyxel
