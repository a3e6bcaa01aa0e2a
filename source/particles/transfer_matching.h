#pragma once
// Identity matching: the same host particle for the same file id from frame to frame, with
// memory in proportion to the ids a frame holds, not to the largest of them.

#include <cstdint>
#include <vector>

#include "source/particles/particle_transfer.h"

namespace hyxel {

// What decides whether and how a frame is matched: the largest of its ids that fit 32 bits
// (the budget bounds those, as it always has), whether any whole id is at least 1 (and every
// one), and whether those rise strictly in file order, as files mostly store them.
struct FrameIdRange {
  std::int32_t largestNarrow = -1;
  bool anyMatched = false;
  bool allMatched = false;
  bool rising = false;
};

// The whole id of every particle of the frame into `ids`, and their range: BIN records in
// place are read once for both.
FrameIdRange ReadFileIdRange(const ParticleFile& frame, std::vector<std::int64_t>& ids);

struct MatchOutcome {
  // False when a particle could not be allocated: the list then stops before the first
  // particle without one.
  bool complete = false;
  // buffers.ids lists, once each, the host particle of every held slot not absent, in the
  // slots' order: which live can be asked as they are handed over (RecordOptions::alive).
  bool inSlotOrder = false;
};

// Finds or allocates the host particle of every particle of the frame whose file id
// (buffers.fileIds) is at least 1, and lists them in file order in buffers.ids and
// buffers.indices. Particles held for ids the frame lacks go to buffers.absent. `range`
// describes buffers.fileIds.
MatchOutcome MatchFrameParticles(ParticleTransfer& transfer, HostParticleSystem& system,
                                 const FrameIdRange& range);

// While a sequence plays, a frame mostly holds just the ids held already, in rising order:
// each particle then keeps its host particle and nothing is allocated or freed. Lists the
// held host particles in buffers.ids and buffers.indices as MatchFrameParticles would for
// such a frame; false, listing nothing usable, when a held slot has no host particle.
bool TakeHeldParticles(TransferBuffers& b, const std::vector<ParticleSlot>& held);

// After the hand-over: the absent particles lose their life, and every held particle that is
// no longer alive is freed and forgotten. `aliveKnown`: buffers.ids lists the host particle of
// every held slot but the absent ones in the slots' order (MatchOutcome::inSlotOrder), and
// buffers.alive already tells whether each lives.
void EndMatchedTransfer(ParticleTransfer& transfer, HostParticleSystem& system,
                        bool aliveKnown = false);

}  // namespace hyxel
