// Moving transferred particles between two frames of the sequence.

#include "source/particles/particle_subframe.h"

#include <algorithm>

namespace hyxel {

namespace {

// The whole id and the position of each loaded particle of a format of fixed records.
void Collect(const ParticleFile& frame, std::vector<std::pair<std::int64_t, HostVector>>& out) {
  // A negative count would turn into a huge size once cast, so it is raised to 0 first.
  const auto count = static_cast<std::size_t>(std::max(frame.LoadedCount(), 0));
  out.reserve(count);
  BinParticle p;
  // The first record that cannot be read ends the walk; those gathered before it are kept.
  for (std::size_t i = 0; i < count && frame.StoredRecord(i, p); ++i) {
    out.emplace_back(p.id, HostVector(p.position[0], p.position[1], p.position[2]));
  }
}

}  // namespace

StoredPositions::StoredPositions(const ParticleFile* frame) {
  if (frame != nullptr) Collect(*frame, entries_);
  // Stability keeps particles that share an id in stored order, which is what lets the lookup
  // answer the first of them.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<HostVector> StoredPositions::FindStoredPosition(std::int64_t id) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const auto& entry, std::int64_t value) { return entry.first < value; });
  // The search stops at the first id not below the one asked for, which may be a larger one: with
  // 3 and 7 stored, asking for 5 lands on 7.
  if (it == entries_.end() || it->first != id) return std::nullopt;
  return it->second;
}

void StepTowardNextFrame(ParticleTransfer& transfer, const ParticleFile* next, HostObject op,
                         double dt, std::int32_t fps) {
  HostParticleSystem system = transfer.System();
  if (!system || !transfer.particleGroup.Get()) return;
  const StoredPositions stored(next);
  // At 25 fps a dt of 0.01 gives 0.25; a dt of 0.1 gives 2.5, held to 1 so that no particle
  // overshoots its target.
  const double fraction = std::clamp(dt * fps, 0.0, 1.0);
  const HostMatrix matrix = op.GetMg();
  const double scale = ImporterScale(op.Container());
  for (const ParticleSlot& slot : transfer.particleSlots) {
    const std::int32_t id = slot.hostId;
    if (id < 0) continue;
    const std::optional<HostVector> p = stored.FindStoredPosition(slot.fileId);
    if (!p) continue;
    const float position[3] = {static_cast<float>(p->x), static_cast<float>(p->y),
                               static_cast<float>(p->z)};
    const HostVector target = ToHostSpace(matrix, scale, position);
    // Read afresh at each call, so a step covers part of the way still left: at 0.25 toward 8, a
    // particle at 0 goes to 2, then to 3.5.
    const HostVector here = system.Position(id);
    system.SetPosition(id, here + (target - here) * fraction);
  }
}

}  // namespace hyxel
