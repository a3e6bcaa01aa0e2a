#pragma once
// The sub-frame step: between two frames of the sequence, transferred particles move on the
// straight way toward their position in the following frame.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "formats/particles/particle_file.h"
#include "plugin/host_node.h"
#include "plugin/host_types.h"
#include "source/particles/particle_transfer.h"

namespace hyxel {

// The stored positions of a BIN or proxy frame by particle id (an HXC frame or none gives
// none), indexed once so that each lookup is a binary search rather than a walk.
class StoredPositions {
 public:
  explicit StoredPositions(const ParticleFile* frame);
  // The stored position (file units) of the first particle, in stored order, whose whole id
  // is `id` (the file id the transfer keeps).
  std::optional<HostVector> FindStoredPosition(std::int64_t id) const;

 private:
  std::vector<std::pair<std::int64_t, HostVector>> entries_;  // sorted by id, stably
};

// Moves each transferred particle the fraction dt x fps (at most 1) of the way from where it
// is toward its position in `next`, the following frame, taken to host units and world space
// as the transfer does. The particle's file id is the one the transfer handed it over for,
// whatever its "id" data channel holds; particles whose id `next` lacks stay where they are.
void StepTowardNextFrame(ParticleTransfer& transfer, const ParticleFile* next, HostObject op,
                         double dt, std::int32_t fps);

}  // namespace hyxel
