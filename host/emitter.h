#pragma once
// Classic emitters: an emitter object (HX_TYPE_EMITTER) keeps its particles in a particle
// tag (HX_TYPE_TAG_PARTICLE). The reference host does not emit: a test or a command sets
// the particles of a frame.

#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Host;
class Node;

// The particles of a particle tag (empty for any other node).
const std::vector<HxEmitterParticle>& EmitterParticles(const Node& tag);
// Sets the particles of an emitter, giving it a particle tag when it has none; answers the
// tag (null when `emitter` is not an emitter).
Node* SetEmitterParticles(Host& host, Node& emitter, std::vector<HxEmitterParticle> particles);

}  // namespace hyxel::host
