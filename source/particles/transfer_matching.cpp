// Matching file ids to host particles across frames through a slot list sorted by id.

#include "source/particles/transfer_matching.h"

#include <algorithm>

namespace hyxel {

namespace {

// Allocates the host particles of the new slots listed in `fresh`: in one call, then one at
// a time for any the bulk call did not give; stops at the first the host refuses.
void AllocateFresh(std::vector<ParticleSlot>& slots, const std::vector<std::int32_t>& fresh,
                   HostParticleSystem& system, std::vector<std::int32_t>& made) {
  made.assign(fresh.size(), -1);
  const std::int32_t bulk =
      fresh.empty() ? 0
                    : system.AllocParticles(static_cast<std::int32_t>(fresh.size()), made.data());
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    std::int32_t id = k < static_cast<std::size_t>(std::max(bulk, 0)) ? made[k] : -1;
    if (id < 0) id = system.AllocParticle();
    if (id < 0) return;
    slots[static_cast<std::size_t>(fresh[k])].hostId = id;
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

bool TakeHeldParticles(TransferBuffers& b, const std::vector<ParticleSlot>& held) {
  b.ids.resize(held.size());
  bool complete = true;
  for (std::size_t i = 0; i < held.size(); ++i) {
    complete &= held[i].hostId >= 0;
    b.ids[i] = held[i].hostId;
  }
  if (!complete) return false;
  b.indices.resize(held.size());
  for (std::size_t i = 0; i < held.size(); ++i) b.indices[i] = static_cast<std::int32_t>(i);
  b.fresh.clear();
  b.absent.clear();
  return true;
}

namespace {

// True when the frame's ids of at least 1 rise strictly in file order, as files mostly
// store them: each such particle then has a slot of its own, in file order.
bool MatchedIdsRise(const std::vector<std::int64_t>& ids) {
  std::int64_t last = 0;
  for (const std::int64_t id : ids) {
    if (id < 1) continue;
    if (id <= last) return false;
    last = id;
  }
  return true;
}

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

}  // namespace

bool MatchFrameParticles(ParticleTransfer& transfer, HostParticleSystem& system) {
  TransferBuffers& b = transfer.buffers;
  if (SameIdsAsHeld(b, transfer.particleSlots) && TakeHeldParticles(b, transfer.particleSlots)) {
    return true;
  }
  const std::vector<std::int64_t>& fileIds = b.fileIds;
  if (MatchedIdsRise(fileIds)) {
    // File order is slot order: the list of host particles is written as the merge goes,
    // with -1 for each new slot, whose place in the list b.slotOf keeps.
    b.ids.clear();
    b.indices.clear();
    b.slotOf.clear();
    MergeWithHeld(
        b, transfer.particleSlots, fileIds.size(), [&](std::size_t i) { return fileIds[i]; },
        [&](std::size_t i, std::int32_t at) {
          const std::int32_t hostId = b.slots[static_cast<std::size_t>(at)].hostId;
          if (hostId < 0) b.slotOf.push_back(static_cast<std::int32_t>(b.ids.size()));
          b.ids.push_back(hostId);
          b.indices.push_back(static_cast<std::int32_t>(i));
        });
    AllocateFresh(b.slots, b.fresh, system, b.held);
    transfer.particleSlots.swap(b.slots);
    for (std::size_t k = 0; k < b.fresh.size(); ++k) {
      const std::int32_t hostId =
          transfer.particleSlots[static_cast<std::size_t>(b.fresh[k])].hostId;
      const auto place = static_cast<std::size_t>(b.slotOf[k]);
      if (hostId < 0) {  // the particles before this one are still handed over
        b.ids.resize(place);
        b.indices.resize(place);
        return false;
      }
      b.ids[place] = hostId;
    }
    return true;
  }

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
  for (std::size_t i = 0; i < fileIds.size(); ++i) {
    const std::int32_t at = b.slotOf[i];
    if (at < 0) continue;
    const std::int32_t id = transfer.particleSlots[static_cast<std::size_t>(at)].hostId;
    if (id < 0) return false;  // the particles before this one are still handed over
    b.ids.push_back(id);
    b.indices.push_back(static_cast<std::int32_t>(i));
  }
  return true;
}

void EndMatchedTransfer(ParticleTransfer& transfer, HostParticleSystem& system, bool aliveKnown) {
  TransferBuffers& b = transfer.buffers;
  // A life span of 0 in ticks, as every other life span is given: a time of another
  // denominator would cost the host its compact arrays of them for good.
  if (!b.absent.empty()) system.SetLives(b.absent, HostTime(0, HX_TIME_TICKS));
  std::vector<ParticleSlot>& slots = transfer.particleSlots;
  // Which held particles still live, asked in one call.
  const std::vector<std::int32_t>* held = &b.ids;
  if (!aliveKnown) {
    b.held.clear();
    for (const ParticleSlot& slot : slots) {
      if (slot.hostId >= 0) b.held.push_back(slot.hostId);
    }
    held = &b.held;
    b.alive.resize(held->size());
    system.Alive(*held, b.alive.data());
  }
  if (held->size() == slots.size() &&
      std::find(b.alive.begin(), b.alive.end(), HxBool{0}) == b.alive.end()) {
    return;  // every held particle lives on
  }
  std::vector<std::int32_t>& gone = b.absent;
  gone.clear();
  std::size_t kept = 0;
  std::size_t asked = 0;
  for (const ParticleSlot& slot : slots) {
    if (slot.hostId < 0) continue;
    if (b.alive[asked++] == 0) {
      gone.push_back(slot.hostId);
      continue;
    }
    slots[kept++] = slot;
  }
  slots.resize(kept);
  system.FreeParticles(gone);
}

}  // namespace hyxel
