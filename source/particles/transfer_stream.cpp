// A frame of BIN records handed over round by round as its read decodes it.

#include "source/particles/transfer_stream.h"

#include <algorithm>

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
  if (matched_ && (transfer.particleSlots.empty() ||
                   !TakeHeldParticles(transfer.buffers, transfer.particleSlots))) {
    return;
  }
  state_ = State::kReady;
}

DecodedRecordsWatcher FrameStream::Watcher() {
  if (state_ != State::kReady) return {};
  return [this](const BinParticle* records, std::size_t decoded, std::size_t total) {
    Take(records, decoded, total);
  };
}

// Lists the host particles of a frame of `total` particles, as TransferFrame would.
bool FrameStream::Begin(std::size_t total) {
  TransferBuffers& b = transfer_.buffers;
  if (matched_) {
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
  }
  channels_ = ResolveDataChannels(system_);
  context_.emplace(ImporterTransferContext(system_, sources_, op_, group_, channels_, b));
  return true;
}

void FrameStream::Take(const BinParticle* records, std::size_t decoded, std::size_t total) {
  if (state_ == State::kReady) {
    state_ = Begin(total) ? State::kTaking : State::kStopped;
    records_ = records;
  }
  if (state_ != State::kTaking) return;
  if (total != context_->count() || records != records_) {
    state_ = State::kStopped;
    return;
  }
  // Whole rounds as they come, and the last one once every record is decoded.
  while (handed_ < total && (decoded - handed_ >= kHandOverChunk || decoded == total)) {
    if (!HandOverRecordRound(*context_, handed_, records, options_)) {
      state_ = State::kStopped;
      return;
    }
    handed_ += std::min(kHandOverChunk, total - handed_);
  }
  if (handed_ == total) state_ = State::kTaken;
}

bool FrameStream::Finish(const ParticleFile* frame) {
  if (state_ != State::kTaken || frame == nullptr || frame->BinRecords() != records_ ||
      static_cast<std::size_t>(std::max(frame->LoadedCount(), 0)) != handed_) {
    return false;
  }
  transfer_.matchIds = matched_;
  if (matched_) EndMatchedTransfer(transfer_, system_, true);
  return true;
}

}  // namespace hyxel
