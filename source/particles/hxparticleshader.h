#pragma once
// The particle shader: colours the render copies of imported particles with the colour the
// importer wrote on each copy when it built them.

#include <cstdint>

#include "plugin/node_data.h"

namespace hyxel {

enum ParticleShaderParameter : std::int32_t {
  PS_USE_IMPORTER = 1001,
  PS_PROPERTY = 1002,
  PS_GRADIENT = 1003,
};

class HXParticleShader : public ShaderData {
 public:
  HXParticleShader() = default;

  bool Init(HostNode node) override;
  Enabling GetDEnabling(HostNode node, std::int32_t id) override;
  std::int32_t InitRender(HostNode shader, const HxRenderSetup& setup) override;
  // The colour stored on the object being shaded: the render instance that placed it when
  // known, else the object hit or its nearest ancestor that carries one; black otherwise.
  HostVector Output(HostNode shader, const HxChannelData& data) override;
};

}  // namespace hyxel
