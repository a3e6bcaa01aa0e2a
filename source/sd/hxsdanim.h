#pragma once
// The SD animation modifier: moves the object above it as one object of an SD file.

#include "plugin/node_data.h"

namespace hyxel {

class HXSDAnim : public ObjectData {
 public:
  HXSDAnim() = default;
};

}  // namespace hyxel
