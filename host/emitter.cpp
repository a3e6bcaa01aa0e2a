#include "host/emitter.h"

#include "host/host.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

// The particles live in the tag's container under a key of the host's own, shared by the
// tag's copies (a polygonised copy sees the frame it was made at).
constexpr std::int32_t kParticlesKey = -5630;

using Particles = std::vector<HxEmitterParticle>;

}  // namespace

const Particles& EmitterParticles(const Node& tag) {
  static const Particles none;
  if (tag.type() != HX_TYPE_TAG_PARTICLE) return none;
  const auto* particles = static_cast<const Particles*>(tag.data().GetPointer(kParticlesKey));
  return particles ? *particles : none;
}

Node* SetEmitterParticles(Host& host, Node& emitter, Particles particles) {
  if (emitter.type() != HX_TYPE_EMITTER) return nullptr;
  Node* tag = emitter.TagOfType(HX_TYPE_TAG_PARTICLE);
  if (tag == nullptr) tag = host.MakeTag(&emitter, HX_TYPE_TAG_PARTICLE, nullptr);
  if (tag == nullptr) return nullptr;
  auto* held = new Particles(std::move(particles));
  tag->data().SetPointer(kParticlesKey, held, [](void* p) { delete static_cast<Particles*>(p); });
  return tag;
}

}  // namespace hyxel::host
