// Matching file ids to host particles across frames through a slot list sorted by id.

#include "source/particles/transfer_matching.h"

#include <algorithm>
#include <limits>

#include "source/particles/transfer_context.h"
#include "utilities/huge_pages.h"

namespace hyxel {

namespace {

// Allocates `count` host particles into out[0..]: in one call, then one at a time for any the
// bulk call did not give; stops at the first the host refuses. Answers how many it gave.
std::size_t AllocateMany(HostParticleSystem& system, std::size_t count, std::int32_t* out) {
  if (count == 0) return 0;
  const auto bulk = static_cast<std::size_t>(
      std::max(system.AllocParticles(static_cast<std::int32_t>(count), out), 0));
  for (std::size_t k = bulk; k < count; ++k) {
    out[k] = system.AllocParticle();
    if (out[k] < 0) return k;
  }
  return count;
}

// Allocates the host particles of the new slots listed in `fresh`, as AllocateMany does.
void AllocateFresh(std::vector<ParticleSlot>& slots, const std::vector<std::int32_t>& fresh,
                   HostParticleSystem& system, std::vector<std::int32_t>& made) {
  made.resize(fresh.size());
  const std::size_t given = AllocateMany(system, fresh.size(), made.data());
  for (std::size_t k = 0; k < given; ++k) {
    slots[static_cast<std::size_t>(fresh[k])].hostId = made[k];
  }
}

// True when the frame's ids (buffers.fileIds) are those of the held slots, in their order.
bool SameIdsAsHeld(const TransferBuffers& b, const std::vector<ParticleSlot>& held) {
  if (b.fileIds.size() != held.size()) return false;
  bool same = true;
  for (std::size_t i = 0; i < held.size(); ++i) same &= b.fileIds[i] == held[i].fileId;
  return same;
}

}  // namespace

namespace {

// Gathers a FrameIdRange one id at a time.
class IdRangeScan {
 public:
  void Add(std::int64_t id) {
    if (id <= std::numeric_limits<std::int32_t>::max())
      largestNarrow_ = std::max(largestNarrow_, id);
    allMatched_ &= id >= 1;
    if (id < 1) return;
    rising_ &= id > last_;
    last_ = std::max(last_, id);
  }
  FrameIdRange Range() const {
    return {static_cast<std::int32_t>(largestNarrow_), last_ >= 1, allMatched_, rising_};
  }

 private:
  std::int64_t largestNarrow_ = -1;
  std::int64_t last_ = 0;  // the last id of at least 1
  bool rising_ = true;
  bool allMatched_ = true;
};

FrameIdRange RangeOfFileIds(const std::vector<std::int64_t>& ids) {
  IdRangeScan scan;
  for (const std::int64_t id : ids) scan.Add(id);
  return scan.Range();
}

}  // namespace

FrameIdRange ReadFileIdRange(const ParticleFile& frame, std::vector<std::int64_t>& ids) {
  ResizeWithHugePages(ids, static_cast<std::size_t>(std::max(frame.LoadedCount(), 0)));
  const BinParticle* records = frame.BinRecords();
  if (records == nullptr) {
    frame.Ids(ids);
    return RangeOfFileIds(ids);
  }
  IdRangeScan scan;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ids[i] = records[i].id;
    scan.Add(ids[i]);
  }
  return scan.Range();
}

bool TakeHeldParticles(TransferBuffers& b, const std::vector<ParticleSlot>& held) {
  b.ids.resize(held.size());
  bool complete = true;
  for (std::size_t i = 0; i < held.size(); ++i) {
    complete &= held[i].hostId >= 0;
    b.ids[i] = held[i].hostId;
  }
  if (!complete) return false;
  IndicesInFileOrder(b, held.size());
  b.fresh.clear();
  b.absent.clear();
  return true;
}

namespace {

// Merges the held slots (sorted, one per id) with the frame's ids in rising order into
// buffers.slots: idOf(k), k < count, is the k-th id (ids below 1 are left out, an id equal
// to the one before shares its slot), and place(k, at) learns the slot of each.
template <typename IdOf, typename Place>
void MergeWithHeld(TransferBuffers& b, const std::vector<ParticleSlot>& held, std::size_t count,
                   IdOf idOf, Place place) {
  std::vector<ParticleSlot>& slots = b.slots;
  slots.clear();
  b.fresh.clear();
  b.absent.clear();
  const auto keepAbsent = [&](const ParticleSlot& slot) {
    if (slot.hostId < 0) return;
    b.absent.push_back(slot.hostId);
    slots.push_back(slot);
  };
  std::size_t h = 0;
  std::int64_t last = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t id = idOf(k);
    if (id < 1) continue;
    if (id == last) {
      place(k, static_cast<std::int32_t>(slots.size()) - 1);
      continue;
    }
    last = id;
    for (; h < held.size() && held[h].fileId < id; ++h) keepAbsent(held[h]);
    ParticleSlot slot{id, -1};
    if (h < held.size() && held[h].fileId == id) slot = held[h++];
    const auto at = static_cast<std::int32_t>(slots.size());
    if (slot.hostId < 0) b.fresh.push_back(at);
    slots.push_back(slot);
    place(k, at);
  }
  for (; h < held.size(); ++h) keepAbsent(held[h]);
}

// Walks the held slots and the frame's ids of at least 1, which rise in file order (see
// RisingIdMerge). `allMatched`: every id is at least 1.
template <typename Visitor>
void MergeRisingIds(const std::vector<ParticleSlot>& held, const std::vector<std::int64_t>& fileIds,
                    bool allMatched, Visitor& to) {
  RisingIdMerge merge(held);
  merge.Take(
      0, fileIds.size(), [&](std::size_t i) { return fileIds[i]; }, allMatched, to);
  merge.Finish(to);
}

// Counts the new slots of a merge.
struct FreshCount {
  std::size_t n = 0;
  void Held(const ParticleSlot&) {}
  void Absent(const ParticleSlot&) {}
  void Fresh(std::size_t) { ++n; }
  void Fresh(std::size_t begin, std::size_t end) { n += end - begin; }
};

// Writes the new slots of a merge, and the list of host particles in file order: the new
// ones take made[0], made[1], ... of the `given` the host gave; the list stops before the
// first new one without a host particle (its slot and those after it are still kept).
struct SlotWriter {
  std::vector<ParticleSlot>& slots;
  std::vector<std::int32_t>& ids;
  std::vector<std::int32_t>& absent;
  const std::vector<std::int64_t>& fileIds;
  const std::int32_t* made;
  std::size_t given;
  std::size_t taken = 0;
  bool listing = true;

  void Held(const ParticleSlot& slot) {
    slots.push_back(slot);
    if (listing) ids.push_back(slot.hostId);
  }
  void Absent(const ParticleSlot& slot) {
    absent.push_back(slot.hostId);
    slots.push_back(slot);
  }
  void Fresh(std::size_t i) {
    const std::int32_t hostId = taken < given ? made[taken++] : -1;
    listing &= hostId >= 0;
    slots.push_back({fileIds[i], hostId});
    if (listing) ids.push_back(hostId);
  }
  void Fresh(std::size_t begin, std::size_t end) {
    const std::size_t n = std::min(end - begin, given - taken);
    if (listing) ids.insert(ids.end(), made + taken, made + taken + n);
    for (std::size_t k = 0; k < n; ++k) slots.push_back({fileIds[begin + k], made[taken + k]});
    taken += n;
    for (std::size_t i = begin + n; i < end; ++i) Fresh(i);  // none left to give
  }
};

// Where the frame's ids of at least 1 rise: the new slots are counted, allocated in one
// call, then written in a second walk with the list of host particles, each once.
// `allMatched`: every id is at least 1, so the particles are handed over in file order.
bool MatchRisingIds(ParticleTransfer& transfer, HostParticleSystem& system, bool allMatched) {
  TransferBuffers& b = transfer.buffers;
  const std::vector<ParticleSlot>& held = transfer.particleSlots;
  const std::vector<std::int64_t>& fileIds = b.fileIds;
  FreshCount fresh;
  MergeRisingIds(held, fileIds, allMatched, fresh);
  ResizeWithHugePages(b.held, fresh.n);
  const std::size_t given = AllocateMany(system, fresh.n, b.held.data());

  ReserveWithHugePages(b.slots, held.size() + fileIds.size());
  ReserveWithHugePages(b.ids, fileIds.size());
  b.slots.clear();
  b.ids.clear();
  b.absent.clear();
  SlotWriter writer{b.slots, b.ids, b.absent, fileIds, b.held.data(), given};
  MergeRisingIds(held, fileIds, allMatched, writer);
  if (allMatched) {
    IndicesInFileOrder(b, b.ids.size());
  } else {
    b.indicesInOrder = false;
    b.indices.clear();
    for (std::size_t k = 0; k < fileIds.size() && b.indices.size() < b.ids.size(); ++k) {
      if (fileIds[k] >= 1) b.indices.push_back(static_cast<std::int32_t>(k));
    }
  }
  transfer.particleSlots.swap(b.slots);
  return given == fresh.n;
}

// Where slots[k] holds host particle hostIds[k], which alive[k] answers for: the living slots
// stay, in order, and the host particles of the dead go to gone[0 ..], whose count it answers.
// Answers mostly come in long runs (particles that live on, or a frame's worth past its life
// span): a group of eight alike moves or gathers at once (from the compact list, not the
// slots), a mixed one goes slot by slot without a branch.
std::size_t DropDeadSlots(std::vector<ParticleSlot>& slots, const std::int32_t* hostIds,
                          const HxBool* alive, std::int32_t* gone) {
  constexpr std::size_t kGroup = 8;
  const std::size_t n = slots.size();
  ParticleSlot* slot = slots.data();
  std::size_t kept = 0;
  std::size_t freed = 0;
  const auto one = [&](std::size_t k) {
    const bool lives = alive[k] != 0;
    gone[freed] = slot[k].hostId;
    slot[kept] = slot[k];
    freed += lives ? 0 : 1;
    kept += lives ? 1 : 0;
  };
  std::size_t i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    std::size_t living = 0;
    for (std::size_t k = 0; k < kGroup; ++k) living += alive[i + k] != 0 ? 1 : 0;
    if (living == kGroup) {
      if (kept != i) std::copy_n(slot + i, kGroup, slot + kept);  // kept < i: a forward copy
      kept += kGroup;
    } else if (living == 0) {
      std::copy_n(hostIds + i, kGroup, gone + freed);
      freed += kGroup;
    } else {
      for (std::size_t k = 0; k < kGroup; ++k) one(i + k);
    }
  }
  for (; i < n; ++i) one(i);
  slots.resize(kept);
  return freed;
}

}  // namespace

MatchOutcome MatchFrameParticles(ParticleTransfer& transfer, HostParticleSystem& system,
                                 const FrameIdRange& range) {
  TransferBuffers& b = transfer.buffers;
  if (SameIdsAsHeld(b, transfer.particleSlots) && TakeHeldParticles(b, transfer.particleSlots)) {
    return {.complete = true, .inSlotOrder = true};
  }
  if (range.rising) {
    const bool complete = MatchRisingIds(transfer, system, range.allMatched);
    return {.complete = complete, .inSlotOrder = complete};
  }

  const std::vector<std::int64_t>& fileIds = b.fileIds;
  b.byId.clear();
  for (std::size_t i = 0; i < fileIds.size(); ++i) {
    if (fileIds[i] >= 1) b.byId.emplace_back(fileIds[i], static_cast<std::int32_t>(i));
  }
  // Ids that repeat may still come in order: sorting is needed only when not.
  const auto byFileId = [](const auto& x, const auto& y) { return x.first < y.first; };
  if (!std::is_sorted(b.byId.begin(), b.byId.end(), byFileId)) {
    std::stable_sort(b.byId.begin(), b.byId.end(), byFileId);
  }
  b.slotOf.assign(fileIds.size(), -1);
  MergeWithHeld(
      b, transfer.particleSlots, b.byId.size(), [&](std::size_t k) { return b.byId[k].first; },
      [&](std::size_t k, std::int32_t at) {
        b.slotOf[static_cast<std::size_t>(b.byId[k].second)] = at;
      });
  AllocateFresh(b.slots, b.fresh, system, b.held);
  transfer.particleSlots.swap(b.slots);

  b.ids.clear();
  b.indices.clear();
  b.indicesInOrder = false;
  for (std::size_t i = 0; i < fileIds.size(); ++i) {
    const std::int32_t at = b.slotOf[i];
    if (at < 0) continue;
    const std::int32_t id = transfer.particleSlots[static_cast<std::size_t>(at)].hostId;
    if (id < 0) return {};  // the particles before this one are still handed over
    b.ids.push_back(id);
    b.indices.push_back(static_cast<std::int32_t>(i));
  }
  return {.complete = true};
}

void EndMatchedTransfer(ParticleTransfer& transfer, HostParticleSystem& system, bool aliveKnown) {
  TransferBuffers& b = transfer.buffers;
  // A life span of 0 in ticks, as every other life span is given: a time of another
  // denominator would cost the host its compact arrays of them for good.
  if (!b.absent.empty()) system.SetLives(b.absent, HostTime(0, HX_TIME_TICKS));
  std::vector<ParticleSlot>& slots = transfer.particleSlots;
  // The particles whose answers b.alive holds, in slot order.
  const std::vector<std::int32_t>* listed = &b.ids;
  if (!aliveKnown) {
    // Every held particle, asked in one call; none counts as absent then.
    b.held.clear();
    for (const ParticleSlot& slot : slots) {
      if (slot.hostId >= 0) b.held.push_back(slot.hostId);
    }
    listed = &b.held;
    b.alive.resize(listed->size());
    system.Alive(*listed, b.alive.data());
    b.absent.clear();
  }
  b.absentAlive.resize(b.absent.size());
  if (!b.absent.empty()) system.Alive(b.absent, b.absentAlive.data());
  const auto allLive = [](const std::vector<HxBool>& alive) {
    return std::find(alive.begin(), alive.end(), HxBool{0}) == alive.end();
  };
  if (listed->size() + b.absent.size() == slots.size() && allLive(b.alive) &&
      allLive(b.absentAlive)) {
    return;  // every held particle lives on
  }
  std::vector<std::int32_t>& gone = b.fresh;
  ResizeWithHugePages(gone, slots.size());
  if (b.absent.empty() && listed->size() == slots.size()) {
    gone.resize(DropDeadSlots(slots, listed->data(), b.alive.data(), gone.data()));
    system.FreeParticles(gone);
    return;
  }
  // The slots hold the listed particles in their order, with the absent ones (in their
  // order) between them.
  std::size_t freed = 0;
  std::size_t kept = 0;
  std::size_t asked = 0;
  std::size_t absent = 0;
  for (const ParticleSlot& slot : slots) {
    if (slot.hostId < 0) continue;
    const bool isAbsent = absent < b.absent.size() && b.absent[absent] == slot.hostId;
    const bool lives = (isAbsent ? b.absentAlive[absent++] : b.alive[asked++]) != 0;
    // Both written, one kept: selections rather than a branch on each particle's life.
    gone[freed] = slot.hostId;
    slots[kept] = slot;
    freed += lives ? 0 : 1;
    kept += lives ? 1 : 0;
  }
  slots.resize(kept);
  gone.resize(freed);
  system.FreeParticles(gone);
}

}  // namespace hyxel
