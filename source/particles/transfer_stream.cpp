// A frame of BIN records handed over round by round as its read decodes it.

#include "source/particles/transfer_stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "source/particles/particle_importer_ids.h"
#include "source/particles/transfer_matching.h"
#include "utilities/huge_pages.h"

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
  // fresh host particle in file order, as without matching; with particles held, every one
  // needs its host particle (see Begin for the frames taken).
  fresh_ = matched_ && transfer.particleSlots.empty();
  state_ = State::kReady;
}

FrameStream::~FrameStream() {
  if (state_ == State::kTaking || state_ == State::kTaken) Abandon();
}

DecodedRecordsWatcher FrameStream::Watcher() {
  if (state_ != State::kReady) return {};
  return [this](const BinParticle* block, std::size_t first, std::size_t n, std::size_t total) {
    return Take(block, first, n, total);
  };
}

namespace {

// Whether the n particles of a frame's first block have the file ids of the first n held
// slots, in their order.
bool StartsWithHeldIds(const BinParticle* block, std::size_t n,
                       const std::vector<ParticleSlot>& held) {
  if (n > held.size()) return false;
  std::uint64_t differs = 0;
  for (std::size_t k = 0; k < n; ++k) {
    differs |= static_cast<std::uint64_t>(block[k].id) ^ static_cast<std::uint64_t>(held[k].fileId);
  }
  return differs == 0;
}

}  // namespace

// Lists the host particles of a frame of `total` particles, whose first block is
// block[0 .. n - 1], as TransferFrame would.
bool FrameStream::Begin(std::size_t total, const BinParticle* block, std::size_t n) {
  TransferBuffers& b = transfer_.buffers;
  std::vector<ParticleSlot>& held = transfer_.particleSlots;
  // A frame as many as the held ones is taken to hold their ids in their order while its
  // blocks do; one whose ids differ from the first block on (particles that come and go as
  // many as they go) is merged with them.
  if (matched_ && !fresh_ && total == held.size() && StartsWithHeldIds(block, n, held)) {
    if (!TakeHeldParticles(b, held)) return false;
    options_ = HeldIdsOptions(transfer_);
  } else if (matched_ && !fresh_) {
    if (!std::all_of(held.begin(), held.end(),
                     [](const ParticleSlot& slot) { return slot.hostId >= 0; })) {
      return false;
    }
    // The new slot list is written as the blocks are merged; the held ones stay as they are
    // until the frame is whole. Where only the held list's storage has room for the new one
    // (few held beside the frame: it holds no second list yet), the held slots are copied
    // aside and merged from the copy, so that no fresh memory of the frame's size is touched.
    const std::size_t room = held.size() + total;  // every held one absent, every id new
    if (b.slots.capacity() < room && held.capacity() >= room) {
      b.slots.assign(held.begin(), held.end());
      held.swap(b.slots);
    }
    merge_.emplace(held);
    ReserveWithHugePages(b.slots, room);
    b.slots.clear();
    b.absent.clear();
    // The lists keep their size from the frame before: what they grow by is written before
    // it is read, and not filled first. The host particles of new ids go to b.fresh, at most
    // one per particle.
    ResizeWithHugePages(b.fresh, total);
    madeCount_ = 0;
    ResizeWithHugePages(b.ids, total);
    IndicesInFileOrder(b, total);
    ResizeWithHugePages(b.alive, total);
    options_ = {.alive = b.alive.data()};
  } else {
    FreeTransferredParticles(transfer_);
    if (!AllocateFrameParticles(b, system_, total)) {
      system_.FreeParticles(b.ids);  // TransferFrame tries again and tells
      return false;
    }
    // Room for the frame's slots; with matching, also for particles of the next frame that
    // come on, where few of these live on (a frame mostly past its life span): that frame is
    // then merged into the same storage.
    ReserveWithHugePages(held, fresh_ ? total + total / 8 : total);
    // Held a block at a time as the blocks go over, each slot written while in the cache,
    // where the hand-over then writes its file id; until then the stream gives back the rest.
    holding_ = true;
    options_.slots = held.data();
    if (fresh_) {
      ResizeWithHugePages(b.alive, b.ids.size());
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

namespace {

// Writes what the merge of a block tells: the new slot list, the block's host particles in
// file order, and the runs of new ones, to be given host particles once allocated.
struct BlockSlots {
  TransferBuffers& b;
  const BinParticle* block;
  std::size_t first;
  std::vector<FrameStream::NewRun>& runs;
  std::size_t place;  // the next particle's place in b.ids

  void Held(const ParticleSlot& slot) {
    b.ids[place++] = slot.hostId;
    b.slots.push_back(slot);
  }
  void Absent(const ParticleSlot& slot) {
    b.absent.push_back(slot.hostId);
    b.slots.push_back(slot);
  }
  void Fresh(std::size_t i) { Fresh(i, i + 1); }
  void Fresh(std::size_t begin, std::size_t end) {
    const std::size_t n = end - begin;
    if (!runs.empty() && runs.back().slot + runs.back().n == b.slots.size() &&
        runs.back().place + runs.back().n == place) {
      runs.back().n += n;
    } else {
      runs.push_back({b.slots.size(), place, n});
    }
    for (std::size_t i = begin; i < end; ++i) b.slots.push_back({block[i - first].id, -1});
    place += n;
  }
};

}  // namespace

// Where the count differs from the held one, the merge with the held slots lists the block's
// host particles, allocating those of new ids in one call. False when the host runs out.
bool FrameStream::MergeBlock(const BinParticle* block, std::size_t first, std::size_t n) {
  TransferBuffers& b = transfer_.buffers;
  runs_.clear();
  BlockSlots to{b, block, first, runs_, first};
  merge_->Take(
      first, n, [&](std::size_t i) { return block[i - first].id; }, true, to);
  std::size_t wanted = 0;
  for (const NewRun& run : runs_) wanted += run.n;
  if (wanted == 0) return true;
  std::int32_t* made = b.fresh.data() + madeCount_;
  const auto given = static_cast<std::size_t>(
      std::max(system_.AllocParticles(static_cast<std::int32_t>(wanted), made), 0));
  madeCount_ += given;
  if (given < wanted) return false;
  for (const NewRun& run : runs_) {
    for (std::size_t k = 0; k < run.n; ++k) b.slots[run.slot + k].hostId = made[k];
    std::copy_n(made, run.n, b.ids.begin() + static_cast<std::ptrdiff_t>(run.place));
    made += run.n;
  }
  return true;
}

// A stopped hand-over leaves the transfer as it found it: what it allocated goes, and the
// frame is matched in full.
void FrameStream::Abandon() {
  if (holding_) {  // the host particles of the blocks not held yet
    const std::vector<std::int32_t>& ids = transfer_.buffers.ids;
    system_.FreeParticles(std::span(ids).subspan(transfer_.particleSlots.size()));
  }
  if (fresh_) FreeTransferredParticles(transfer_);  // nothing was held before
  if (merge_) {                                     // the held slots are as they were
    system_.FreeParticles({transfer_.buffers.fresh.data(), madeCount_});
  }
  state_ = State::kStopped;
}

// Each block is whole rounds but for the frame's last one.
static_assert(kDecodedBlockRecords % kHandOverChunk == 0);

bool FrameStream::Take(const BinParticle* block, std::size_t first, std::size_t n,
                       std::size_t total) {
  if (state_ == State::kReady) {
    state_ = Begin(total, block, n) ? State::kTaking : State::kStopped;
    records_ = block;
  }
  if (state_ != State::kTaking) return false;
  if (total != context_->count() || first != handed_ || n > total - first ||
      ((fresh_ || merge_) && !IdsRiseFromOne(block, n)) ||
      (merge_ && !MergeBlock(block, first, n))) {
    Abandon();
    return false;
  }
  if (holding_) {
    const auto ids = std::span(transfer_.buffers.ids).subspan(first, n);
    for (const std::int32_t id : ids) transfer_.particleSlots.push_back({-1, id});
  }
  for (std::size_t k = 0; k < n; k += kHandOverChunk) {
    if (!HandOverRecordRound(*context_, handed_, block + k, options_)) {
      Abandon();
      return false;
    }
    handed_ += std::min(kHandOverChunk, total - handed_);
  }
  if (handed_ == total) state_ = State::kTaken;
  return true;
}

bool FrameStream::Finish(const ParticleFile* frame) {
  // The frame the read ends in must be the one handed over: its records where the blocks
  // were told, or none kept by a read that handed them over.
  const bool same =
      state_ == State::kTaken && frame != nullptr &&
      (frame->RecordsHandedOver()
           ? watched_ == WatchedRecords::kHandedOver &&
                 static_cast<std::size_t>(std::max(frame->FileCount(), 0)) == handed_
           : frame->BinRecords() == records_ &&
                 static_cast<std::size_t>(std::max(frame->LoadedCount(), 0)) == handed_);
  if (!same) {
    // A hand-over that began (a read that failed part way) gives back what it allocated.
    if (state_ == State::kTaking || state_ == State::kTaken) Abandon();
    return false;
  }
  transfer_.matchIds = matched_;
  TransferBuffers& b = transfer_.buffers;
  if (fresh_) b.absent.clear();  // nothing was held before
  if (merge_) {
    BlockSlots to{b, nullptr, 0, runs_, handed_};
    merge_->Finish(to);  // only absent ones are left
    transfer_.particleSlots.swap(b.slots);
  }
  if (matched_) EndMatchedTransfer(transfer_, system_, true);
  state_ = State::kFinished;
  return true;
}

}  // namespace hyxel
