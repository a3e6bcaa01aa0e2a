// A frame of BIN records handed over round by round as its read decodes it.

#include "source/particles/transfer_stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "source/particles/particle_importer_ids.h"
#include "source/particles/transfer_matching.h"

namespace hyxel {

FrameStream::FrameStream(ParticleTransfer& transfer, const ValueSources& sources, HostObject op)
    : transfer_(transfer),
      sources_(sources),
      op_(op),
      system_(transfer.System()),
      group_(transfer.particleGroup.Get()),
      matched_(op.Container().GetBool(PI_MATCH_IDS, false)) {
  if (!system_ || !group_) return;  // the transfer finds or tells what is missing
  const HostContainer bc = op.Container();
  if (bc.GetInt32(PI_DISPLAY) == 0 && !bc.GetBool(PI_RENDERING)) {
    watched_ = WatchedRecords::kHandedOver;
  }
  // With matching and nothing held, a frame whose ids rise from 1 on gives each particle a
  // fresh host particle in file order, as without matching; otherwise only a frame that
  // holds the held ids in their order is taken.
  fresh_ = matched_ && transfer.particleSlots.empty();
  if (matched_ && !fresh_ && !TakeHeldParticles(transfer.buffers, transfer.particleSlots)) return;
  state_ = State::kReady;
}

DecodedRecordsWatcher FrameStream::Watcher() {
  if (state_ != State::kReady) return {};
  return [this](const BinParticle* block, std::size_t first, std::size_t n, std::size_t total) {
    return Take(block, first, n, total);
  };
}

// Lists the host particles of a frame of `total` particles, as TransferFrame would.
bool FrameStream::Begin(std::size_t total) {
  TransferBuffers& b = transfer_.buffers;
  if (matched_ && !fresh_) {
    if (total != b.ids.size()) return false;
    options_ = HeldIdsOptions(transfer_);
  } else {
    FreeTransferredParticles(transfer_);
    if (!AllocateFrameParticles(b, system_, total)) {
      system_.FreeParticles(b.ids);  // TransferFrame tries again and tells
      return false;
    }
    // Held from now on, so that a read that fails after this frees them; each round's
    // hand-over writes the file ids of its slots.
    HoldFrameParticles(transfer_);
    options_.slots = transfer_.particleSlots.data();
    if (fresh_) {
      b.alive.resize(b.ids.size());
      options_.alive = b.alive.data();
    }
  }
  channels_ = ResolveDataChannels(system_);
  context_.emplace(ImporterTransferContext(system_, sources_, op_, group_, channels_, b));
  return true;
}

// True while the ids of a fresh matched frame rise strictly from 1 on, those of 32 bits within
// the particle budget: each particle then has a slot of its own in file order. A frame that
// breaks this is matched in full, which also tells of an id beyond the budget.
bool FrameStream::IdsRiseFromOne(const BinParticle* block, std::size_t n) {
  bool rising = true;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t id = block[k].id;
    rising &=
        id > lastId_ && (id > std::numeric_limits<std::int32_t>::max() || id <= kParticleBudget);
    lastId_ = id;
  }
  return rising;
}

// Each block is whole rounds but for the frame's last one.
static_assert(kDecodedBlockRecords % kHandOverChunk == 0);

bool FrameStream::Take(const BinParticle* block, std::size_t first, std::size_t n,
                       std::size_t total) {
  if (state_ == State::kReady) {
    state_ = Begin(total) ? State::kTaking : State::kStopped;
    records_ = block;
  }
  if (state_ != State::kTaking) return false;
  if (total != context_->count() || first != handed_ || n > total - first ||
      (fresh_ && !IdsRiseFromOne(block, n))) {
    if (fresh_) FreeTransferredParticles(transfer_);  // as it was: nothing held
    state_ = State::kStopped;
    return false;
  }
  for (std::size_t k = 0; k < n; k += kHandOverChunk) {
    if (!HandOverRecordRound(*context_, handed_, block + k, options_)) {
      state_ = State::kStopped;
      return false;
    }
    handed_ += std::min(kHandOverChunk, total - handed_);
  }
  if (handed_ == total) state_ = State::kTaken;
  return true;
}

bool FrameStream::Finish(const ParticleFile* frame) {
  if (state_ != State::kTaken || frame == nullptr) return false;
  // The frame the read ends in must be the one handed over: its records where the blocks
  // were told, or none kept by a read that handed them over.
  const bool same =
      frame->RecordsHandedOver()
          ? watched_ == WatchedRecords::kHandedOver &&
                static_cast<std::size_t>(std::max(frame->FileCount(), 0)) == handed_
          : frame->BinRecords() == records_ &&
                static_cast<std::size_t>(std::max(frame->LoadedCount(), 0)) == handed_;
  if (!same) return false;
  transfer_.matchIds = matched_;
  if (fresh_) transfer_.buffers.absent.clear();  // nothing was held before
  if (matched_) EndMatchedTransfer(transfer_, system_, true);
  return true;
}

}  // namespace hyxel
