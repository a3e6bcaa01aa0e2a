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

// After the hand-over: the absent particles lose their life, and every held particle that is
// no longer alive is freed and forgotten.
void EndMatchedTransfer(ParticleTransfer& transfer, HostParticleSystem& system);

}  // namespace hyxel
