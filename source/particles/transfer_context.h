#pragma once
// What handing one frame's particles to the host needs, shared by the hand-over of fixed
// records and the routing of HXC channels.

#include <cstddef>
#include <optional>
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
  std::int32_t idHighChannel;  // the system's "id_high" channel, -1 until an id needs it

  HxVector Place(const float p[3]) const {
    const HostVector v = ToHostSpace(matrix, scale, p);
    return {v.x, v.y, v.z};
  }
  std::size_t count() const { return ids.size(); }
};

// The context of handing a frame over for op's parameters (matrix, scale, life span) to
// `group`, for the host particles listed in buffers.ids and buffers.indices.
TransferContext ImporterTransferContext(HostParticleSystem& system, const ValueSources& sources,
                                        HostObject op, HostNode group,
                                        const DataChannelIndices& channels,
                                        TransferBuffers& buffers);

// buffers.indices becomes 0 .. count - 1, the particles of a frame in file order.
void IndicesInFileOrder(TransferBuffers& b, std::size_t count);

// Without matching: fresh host particles for `count` particles of a frame, in file order, in
// buffers.ids and buffers.indices. False when the host could not give them all (those it
// gave are listed).
bool AllocateFrameParticles(TransferBuffers& b, HostParticleSystem& system, std::size_t count);
// Without matching: the host particles of buffers.ids become the ones held, each with the
// file id of its particle of the frame (buffers.fileIds).
void KeepFrameSlots(ParticleTransfer& transfer);
// The same before the file ids are known: each slot's file id is -1 until a hand-over with
// RecordOptions::slots writes it.
void HoldFrameParticles(ParticleTransfer& transfer);

inline HxVector ToHx(const HostVector& v) {
  return {v.x, v.y, v.z};
}

// What a hand-over of fixed records does besides handing the values over.
struct RecordOptions {
  // One slot per particle of c.ids, whose file id receives the particle's whole id as it is
  // handed over.
  ParticleSlot* slots = nullptr;
  // One slot per particle of c.ids: each round is first checked to hold the file ids of its
  // slots, and the hand-over stops before the first round that does not.
  const ParticleSlot* expected = nullptr;
  // Receives whether each host particle of c.ids lives, asked right after its round is
  // handed over (while its values are still in the cache). For ids that occur once only.
  HxBool* alive = nullptr;
};

// With matching, for a frame taken to hold the held ids in their order (TakeHeldParticles):
// each round is checked against the held slots, and which particles live goes to
// buffers.alive, sized here.
inline RecordOptions HeldIdsOptions(ParticleTransfer& transfer) {
  transfer.buffers.alive.resize(transfer.buffers.ids.size());
  return {.expected = transfer.particleSlots.data(), .alive = transfer.buffers.alive.data()};
}

// Particles handed over per round of bulk calls: small enough that the attribute arrays and
// the records of one round stay in cache between the calls.
inline constexpr std::size_t kHandOverChunk = 1024;

// Hands over the round of c.ids that starts at `first`: kHandOverChunk particles or the rest,
// whose BIN records are round[0], round[1], ... in order (where c.indices follows the frame's
// order from `first` on). False, handing nothing over, when options.expected lists other file
// ids for the round.
bool HandOverRecordRound(TransferContext& c, std::size_t first, const BinParticle* round,
                         const RecordOptions& options);

// Hands the particles of a format of fixed records over, one attribute per call. Answers
// how many particles were handed over.
std::size_t HandOverRecords(TransferContext& c, const ParticleFile& frame,
                            const RecordOptions& options = {});

// Hands the "id_high" words of c's particles `ids` over (highs[k] for ids[k]; `firstWide` is
// the first id among them that needs one, if any): the channel is added to the system at the
// first word that is not 0, and written for every round from then on, so that no particle
// keeps a word that is not its own.
void HandOverIdHighWords(TransferContext& c, std::span<const std::int32_t> ids,
                         const std::int32_t* highs, std::optional<std::int64_t> firstWide);

// Hands an HXC frame over channel by channel in the frame's order; a channel of a name
// outside the table gets the data channel of its name, added when the system has none.
void HandOverChannels(TransferContext& c, const HxcParticleFile& hxc);

}  // namespace hyxel
