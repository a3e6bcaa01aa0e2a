#pragma once
// What handing one frame's particles to the host needs, shared by the hand-over of fixed
// records and the routing of HXC channels.

#include <cstddef>
#include <span>

#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/particle_file.h"
#include "source/particles/particle_transfer.h"

namespace hyxel {

struct TransferContext {
  HostParticleSystem& system;
  const ValueSources& sources;
  HostMatrix matrix;  // the importer's global matrix
  double scale;       // file units to host units
  HostTime life;
  HostNode group;                         // the importer's group
  std::span<const std::int32_t> ids;      // host particle of each handed-over particle
  std::span<const std::int32_t> indices;  // its index in the frame
  const DataChannelIndices& channels;     // the system's index of each data channel
  TransferBuffers& buffers;

  HxVector Place(const float p[3]) const {
    const HostVector v = ToHostSpace(matrix, scale, p);
    return {v.x, v.y, v.z};
  }
  std::size_t count() const { return ids.size(); }
};

inline HxVector ToHx(const HostVector& v) {
  return {v.x, v.y, v.z};
}

// What a hand-over of fixed records does besides handing the values over.
struct RecordOptions {
  // Receives the low 32 bits of each handed-over particle's id, in the order of c.ids.
  std::int32_t* fileIds = nullptr;
  // One slot per particle of c.ids: each round is first checked to hold the file ids of its
  // slots, and the hand-over stops before the first round that does not.
  const ParticleSlot* expected = nullptr;
  // Receives whether each host particle of c.ids lives, asked right after its round is
  // handed over (while its values are still in the cache). For ids that occur once only.
  HxBool* alive = nullptr;
};

// Hands the particles of a format of fixed records over, one attribute per call. Answers
// how many particles were handed over.
std::size_t HandOverRecords(TransferContext& c, const ParticleFile& frame,
                            const RecordOptions& options = {});

// Hands an HXC frame over channel by channel in the frame's order; a channel of a name
// outside the table gets the data channel of its name, added when the system has none.
void HandOverChannels(TransferContext& c, const HxcParticleFile& hxc);

}  // namespace hyxel
