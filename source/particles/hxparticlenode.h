#pragma once
// The particle graph node: offers each imported particle's values to a node graph.

#include "plugin/node_data.h"

namespace hyxel {

class HXParticleNode : public GvOperatorData {
 public:
  HXParticleNode() = default;
};

}  // namespace hyxel
