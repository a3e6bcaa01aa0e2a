/*
 * Colours a render object with the PI_INSTANCE_COLOR vector stored on the object the ray hit or on
 * its nearest ancestor that has one. Nothing needs preparing before a render, as each sample reads
 * the containers directly.
 */
#include "source/particles/hxparticleshader.h"

#include "source/particles/particle_gradient.h"
#include "source/particles/particle_importer_ids.h"

namespace hyxel {

bool HXParticleShader::Init(HostNode node) {
  HostContainer bc = node.Container();
  bc.SetBool(PS_USE_IMPORTER, true);
  bc.SetInt32(PS_PROPERTY, 0);
  bc.SetGradient(PS_GRADIENT, DefaultGradientKnots());
  return true;
}

Enabling HXParticleShader::GetDEnabling(HostNode node, std::int32_t id) {
  if (id == PS_PROPERTY || id == PS_GRADIENT) {
    // A missing flag counts as on, the same as the default written by Init.
    return node.Container().GetBool(PS_USE_IMPORTER, true) ? Enabling::kDisabled
                                                           : Enabling::kEnabled;
  }
  return Enabling::kHostDefault;
}

std::int32_t HXParticleShader::InitRender(HostNode, const HxRenderSetup&) {
  return 0;
}

HostVector HXParticleShader::Output(HostNode, const HxChannelData& data) {
  if (data.volume == nullptr || data.volume->ray_object == nullptr) return {};
  const HxRayObject& ray = *data.volume->ray_object;
  // The instance comes first because it is the particular copy that was hit; the source serves
  // when there is none.
  HostNode object(ray.instance != nullptr ? ray.instance : ray.source);
  // The children of a linked render object carry no colour of their own.
  for (; object; object = object.GetUp()) {
    const HostContainer bc = object.Container();
    // Testing the type tells a stored black from no colour at all, so a black object ends the
    // climb.
    if (bc.ValueType(PI_INSTANCE_COLOR) == HX_VALUE_VECTOR) return bc.GetVector(PI_INSTANCE_COLOR);
  }
  return {};
}

}  // namespace hyxel
