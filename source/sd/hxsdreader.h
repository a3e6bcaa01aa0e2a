#pragma once
// The SD reader generator: stands for one SD file and reads its frame at each evaluation.

#include "plugin/node_data.h"

namespace hyxel {

class HXSDReader : public ObjectData {
 public:
  HXSDReader() = default;
};

}  // namespace hyxel
