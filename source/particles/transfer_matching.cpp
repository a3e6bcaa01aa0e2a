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

FrameIdRange RangeOfFileIds(const std::vector<std::int64_t>& ids) {
  std::int64_t largestNarrow = -1;
  std::int64_t last = 0;  // the last id of at least 1
  bool rising = true;
  bool allMatched = true;
  for (const std::int64_t id : ids) {
    if (id <= std::numeric_limits<std::int32_t>::max()) largestNarrow = std::max(largestNarrow, id);
    allMatched &= id >= 1;
    if (id < 1) continue;
    rising &= id > last;
    last = std::max(last, id);
  }
  return {static_cast<std::int32_t>(largestNarrow), last >= 1, allMatched, rising};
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

// Where the frame's ids of at least 1 rise: the held slots and the frame's ids merged in
// one pass into buffers.slots, with buffers.ids written as it goes (-1 for each new host
// particle, in runs), then the new ones allocated in one call. `allMatched`: every id is at
// least 1, so the particles are handed over in file order.
bool MatchRisingIds(ParticleTransfer& transfer, HostParticleSystem& system,
                    std::vector<FreshRun>& runs, bool allMatched) {
  TransferBuffers& b = transfer.buffers;
  const std::vector<ParticleSlot>& held = transfer.particleSlots;
  const std::vector<std::int64_t>& fileIds = b.fileIds;
  std::vector<ParticleSlot>& slots = b.slots;
  ReserveWithHugePages(slots, held.size() + fileIds.size());
  ReserveWithHugePages(b.ids, fileIds.size());
  slots.clear();
  b.ids.clear();
  b.absent.clear();
  runs.clear();
  const auto addFresh = [&](std::int64_t id) {
    if (!runs.empty() && runs.back().at + runs.back().length == b.ids.size() &&
        runs.back().slot + runs.back().length == slots.size()) {
      ++runs.back().length;
    } else {
      runs.push_back({b.ids.size(), slots.size(), 1});
    }
    slots.push_back({id, -1});
    b.ids.push_back(-1);
  };
  const ParticleSlot* h = held.data();
  const ParticleSlot* const heldEnd = h + held.size();
  std::size_t i = 0;
  for (; i < fileIds.size() && h != heldEnd; ++i) {
    const std::int64_t id = fileIds[i];
    if (id < 1) continue;
    for (; h != heldEnd && h->fileId < id; ++h) {
      if (h->hostId < 0) continue;
      b.absent.push_back(h->hostId);
      slots.push_back(*h);
    }
    if (h != heldEnd && h->fileId == id && h->hostId >= 0) {
      slots.push_back(*h);
      b.ids.push_back(h->hostId);
    } else {
      addFresh(id);
    }
    if (h != heldEnd && h->fileId == id) ++h;
  }
  // Past the last held slot every particle is new.
  for (; i < fileIds.size(); ++i) {
    const std::int64_t id = fileIds[i];
    if (id < 1) continue;
    addFresh(id);
  }
  for (; h != heldEnd; ++h) {
    if (h->hostId < 0) continue;
    b.absent.push_back(h->hostId);
    slots.push_back(*h);
  }

  if (allMatched) {
    IndicesInFileOrder(b, b.ids.size());
  } else {
    b.indicesInOrder = false;
    b.indices.clear();
    for (std::size_t k = 0; k < fileIds.size(); ++k) {
      if (fileIds[k] >= 1) b.indices.push_back(static_cast<std::int32_t>(k));
    }
  }

  std::size_t wanted = 0;
  for (const FreshRun& run : runs) wanted += run.length;
  // A single run takes its host particles straight into the list.
  std::int32_t* made = nullptr;
  if (runs.size() == 1) {
    made = b.ids.data() + runs.front().at;
  } else {
    ResizeWithHugePages(b.held, wanted);
    made = b.held.data();
  }
  const std::size_t given = AllocateMany(system, wanted, made);
  std::size_t k = 0;
  for (const FreshRun& run : runs) {
    const std::size_t n = std::min(run.length, given - k);
    if (runs.size() != 1) std::copy_n(made + k, n, b.ids.data() + run.at);
    for (std::size_t j = 0; j < n; ++j) slots[run.slot + j].hostId = made[k + j];
    k += n;
    if (n < run.length) {  // the particles before this one are still handed over
      b.ids.resize(run.at + n);
      b.indices.resize(run.at + n);
      break;
    }
  }
  transfer.particleSlots.swap(slots);
  return given == wanted;
}

}  // namespace

MatchOutcome MatchFrameParticles(ParticleTransfer& transfer, HostParticleSystem& system,
                                 const FrameIdRange& range) {
  TransferBuffers& b = transfer.buffers;
  if (SameIdsAsHeld(b, transfer.particleSlots) && TakeHeldParticles(b, transfer.particleSlots)) {
    return {.complete = true, .inSlotOrder = true};
  }
  if (range.rising) {
    const bool complete = MatchRisingIds(transfer, system, b.freshRuns, range.allMatched);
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
  // The slots hold the listed particles in their order, with the absent ones (in their
  // order) between them.
  std::vector<std::int32_t>& gone = b.fresh;
  gone.clear();
  std::size_t kept = 0;
  std::size_t asked = 0;
  std::size_t absent = 0;
  for (const ParticleSlot& slot : slots) {
    if (slot.hostId < 0) continue;
    const bool isAbsent = absent < b.absent.size() && b.absent[absent] == slot.hostId;
    if ((isAbsent ? b.absentAlive[absent++] : b.alive[asked++]) == 0) {
      gone.push_back(slot.hostId);
      continue;
    }
    slots[kept++] = slot;
  }
  slots.resize(kept);
  system.FreeParticles(gone);
}

}  // namespace hyxel
