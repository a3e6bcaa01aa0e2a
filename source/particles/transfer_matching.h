#pragma once
// Identity matching: the same host particle for the same file id from frame to frame, with
// memory in proportion to the ids a frame holds, not to the largest of them.

#include <cstddef>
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

// The walk of the held slots (sorted, one per id) and a frame's ids of at least 1, which rise
// in file order, in id order, a part of the frame at a time: the visitor is told Held(slot)
// for a held slot the frame holds too, Absent(slot) for one it lacks, Fresh(i) for particle i
// of the frame, new (or held without a host particle), and Fresh(begin, end) for particles
// begin .. end - 1, all new.
class RisingIdMerge {
 public:
  explicit RisingIdMerge(const std::vector<ParticleSlot>& held)
      : h_(held.data()), end_(held.data() + held.size()) {}

  // Particles first .. first + n - 1, whose ids idOf(i) rise from those taken before.
  // `allMatched`: each of those ids is at least 1.
  template <typename IdOf, typename Visitor>
  void Take(std::size_t first, std::size_t n, IdOf idOf, bool allMatched, Visitor& to) {
    const std::size_t end = first + n;
    std::size_t i = first;
    for (; i < end && h_ != end_; ++i) {
      const std::int64_t id = idOf(i);
      if (id < 1) continue;
      for (; h_ != end_ && h_->fileId < id; ++h_) {
        if (h_->hostId >= 0) to.Absent(*h_);
      }
      if (h_ != end_ && h_->fileId == id) {
        if (h_->hostId >= 0) {
          to.Held(*h_);
        } else {
          to.Fresh(i);
        }
        ++h_;
      } else {
        to.Fresh(i);
      }
    }
    // Past the last held slot every particle is new.
    if (allMatched) {
      if (i < end) to.Fresh(i, end);
    } else {
      for (; i < end; ++i) {
        if (idOf(i) >= 1) to.Fresh(i);
      }
    }
  }

  // The held slots past the last id taken are absent.
  template <typename Visitor>
  void Finish(Visitor& to) {
    for (; h_ != end_; ++h_) {
      if (h_->hostId >= 0) to.Absent(*h_);
    }
  }

 private:
  const ParticleSlot* h_;
  const ParticleSlot* end_;
};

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
