// The classic emitter service of the interface table.

#include "host/emitter.h"
#include "host/interface_table.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

// Gives read access to the particles kept with an emitter's particle tag. ParticleCount takes the
// emitter and looks up the tag itself, whereas GetParticle expects the tag, so the two handles are
// not interchangeable.
Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}

std::int32_t ParticleCount(HxNode* emitter) {
  // Another node type answers 0, just like an emitter without the tag.
  if (emitter == nullptr || N(emitter)->type() != HX_TYPE_EMITTER) return 0;
  const Node* tag = N(emitter)->TagOfType(HX_TYPE_TAG_PARTICLE);
  return tag ? static_cast<std::int32_t>(EmitterParticles(*tag).size()) : 0;
}

HxBool GetParticle(HxNode* tag, std::int32_t index, HxEmitterParticle* particle) {
  if (tag == nullptr || particle == nullptr || index < 0) return 0;
  const auto& particles = EmitterParticles(*N(tag));
  // The caller's particle is written only after this check.
  if (static_cast<std::size_t>(index) >= particles.size()) return 0;
  *particle = particles[static_cast<std::size_t>(index)];
  return 1;
}

const HxEmitterService kEmitters = {sizeof(HxEmitterService), 1, ParticleCount, GetParticle};

}  // namespace

const HxEmitterService& EmitterServiceTable() {
  return kEmitters;
}

}  // namespace hyxel::host
