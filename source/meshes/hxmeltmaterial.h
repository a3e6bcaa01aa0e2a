#pragma once
// The melt material: blends other materials by the imported mesh's weight maps.

#include "plugin/node_data.h"

namespace hyxel {

class HXMeltMaterial : public MaterialData {
 public:
  HXMeltMaterial() = default;
};

}  // namespace hyxel
