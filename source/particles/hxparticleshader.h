#pragma once
// The particle shader: colours the render copies of imported particles.

#include "plugin/node_data.h"

namespace hyxel {

class HXParticleShader : public ShaderData {
 public:
  HXParticleShader() = default;
};

}  // namespace hyxel
