#pragma once
// Handing a frame of BIN records over while it is read: each round of records goes to the
// host right after the read decodes it, while it is still in the cache, and not after the
// whole frame has been read and pushed out of it.

#include <cstddef>
#include <optional>
#include <vector>

#include "formats/particles/particle_file.h"
#include "plugin/host_node.h"
#include "plugin/value_source.h"
#include "source/particles/particle_transfer.h"
#include "source/particles/transfer_context.h"
#include "source/particles/transfer_matching.h"

namespace hyxel {

class FrameStream {
 public:
  // New slots of a merged block that follow one another: slots slot .. slot + n - 1 of the
  // new list, for the particles at place .. place + n - 1 of the frame.
  struct NewRun {
    std::size_t slot, place, n;
  };

  // Ready for the next frame read. With matching, when every particle held has its host
  // particle: for a frame as many as those held whose first block holds the first held ids,
  // taken to hold the held ids in their order (what a playing sequence mostly reads), and for
  // any other frame whose ids rise from 1, matched to the held ones block by block
  // (particles that come and go); with nothing held, for a frame whose ids rise from 1 (the
  // first frame played). It stops at the first block that is not such a frame. Uses the
  // transfer's buffers until Finish.
  FrameStream(ParticleTransfer& transfer, const ValueSources& sources, HostObject op);
  // A hand-over that began and was not finished (a read that threw) gives back what it
  // allocated and did not hold.
  ~FrameStream();
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;

  // What the read of the frame is to tell (see ParticleFile::WatchDecodedRecords); empty
  // when idle.
  DecodedRecordsWatcher Watcher();
  // Whether the read may leave the records to the stream: when nothing of the importer reads
  // the frame after the hand-over (its own display and render copies). A frame the stream
  // does not take from its first block keeps its records; one it stops taking part way (a
  // matched frame whose ids differ from those held) is read again.
  WatchedRecords Watched() const { return watched_; }
  // After the read: true when `frame` is the frame handed over whole while it was read; the
  // transfer is then complete. False when the frame still needs TransferFrame (a frame whose
  // records were handed over must then be read again).
  bool Finish(const ParticleFile* frame);

 private:
  enum class State { kIdle, kReady, kTaking, kStopped, kTaken, kFinished };
  bool Begin(std::size_t total, const BinParticle* block, std::size_t n);
  bool Take(const BinParticle* block, std::size_t first, std::size_t n, std::size_t total);
  bool IdsRiseFromOne(const BinParticle* block, std::size_t n);
  bool MergeBlock(const BinParticle* block, std::size_t first, std::size_t n);
  void Abandon();

  ParticleTransfer& transfer_;
  const ValueSources& sources_;
  HostObject op_;
  HostParticleSystem system_;
  HostNode group_;
  bool matched_ = false;
  bool fresh_ = false;  // matched with nothing held
  // Fresh host particles for the whole frame, held (in the transfer's slots) as their blocks
  // go over.
  bool holding_ = false;
  std::int64_t lastId_ = 0;  // the last id seen so far of a frame whose ids must rise
  // Matched, a frame of another count than the held: the walk over the held slots, how many
  // host particles it allocated for new ids so far (the first of buffers.fresh), and the new
  // ones of the block.
  std::optional<RisingIdMerge> merge_;
  std::size_t madeCount_ = 0;
  std::vector<NewRun> runs_;
  WatchedRecords watched_ = WatchedRecords::kKept;
  DataChannelIndices channels_{};
  std::optional<TransferContext> context_;  // from the first records on
  RecordOptions options_;
  State state_ = State::kIdle;
  const BinParticle* records_ = nullptr;  // the first block: where kept records start
  std::size_t handed_ = 0;
};

}  // namespace hyxel
