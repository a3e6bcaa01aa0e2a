#pragma once
// Identity matching: the same host particle for the same file id from frame to frame, with
// memory in proportion to the ids a frame holds, not to the largest of them.

#include "source/particles/particle_transfer.h"

namespace hyxel {

// Finds or allocates the host particle of every particle of the frame whose file id
// (buffers.fileIds) is at least 1, and lists them in file order in buffers.ids and
// buffers.indices. Particles held for ids the frame lacks go to buffers.absent. Answers false
// when a particle could not be allocated: the list then stops before the first particle
// without one.
bool MatchFrameParticles(ParticleTransfer& transfer, HostParticleSystem& system);

// While a sequence plays, a frame mostly holds just the ids held already, in rising order:
// each particle then keeps its host particle and nothing is allocated or freed. Lists the
// held host particles in buffers.ids and buffers.indices as MatchFrameParticles would for
// such a frame; false, listing nothing usable, when a held slot has no host particle.
bool TakeHeldParticles(TransferBuffers& b, const std::vector<ParticleSlot>& held);

// After the hand-over: the absent particles lose their life, and every held particle that is
// no longer alive is freed and forgotten. `aliveKnown`: buffers.ids lists the host particle of
// every held slot in the slots' order (as TakeHeldParticles leaves it), none is absent, and
// buffers.alive already tells whether each lives.
void EndMatchedTransfer(ParticleTransfer& transfer, HostParticleSystem& system,
                        bool aliveKnown = false);

}  // namespace hyxel
