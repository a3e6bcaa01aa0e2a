#pragma once
// The graph-operator slots of a node class record. They convert the instance without a check:
// the record must allocate only GvOperatorData instances, as RegisterNodePlugin makes it.

#include "plugin/host_interface.h"

namespace hyxel {

void FillOperatorSlots(HxNodeClass& record);

}  // namespace hyxel
