#pragma once
// Handing loaded particle frames to the document's particle system: the system and the
// importer's group are found or created, the data channels are resolved by name, and each
// frame's particles become host particles (fresh ones per frame, or the same host particle
// for the same file id across frames when identity matching is on).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/particles/particle_file.h"
#include "plugin/host_node.h"
#include "plugin/host_particles.h"
#include "plugin/host_types.h"
#include "plugin/value_source.h"
#include "plugin/weak_node.h"
#include "source/particles/transfer_channels.h"
#include "utilities/id_table.h"

namespace hyxel {

// The particle count a system is set up for when the importer registers its channels, and
// the largest file id of 32 bits that identity matching takes (wider ids are matched by
// their place in a sorted list, and take no room by their size).
inline constexpr std::int32_t kParticleBudget = 100000000;
inline constexpr std::size_t kIdTableSize = 100;

// A host particle the importer holds, with the whole file id it was handed over for.
struct ParticleSlot {
  std::int64_t fileId = -1;
  std::int32_t hostId = -1;  // -1: none
};

// Arrays of one attribute for the particles of a frame, handed to the host in one call each;
// kept between transfers so that each frame reuses them.
struct TransferBuffers {
  std::vector<std::int32_t> ids;      // host particles handed over, in file order
  std::vector<std::int32_t> indices;  // their index in the frame
  // indices holds 0, 1, 2, ... (the particles are handed over in file order): kept from
  // frame to frame, so that only new entries are written, and read as such.
  bool indicesInOrder = false;
  std::vector<std::int64_t> fileIds;  // the whole id of every particle of the frame
  std::vector<HxVector> positions, velocities;
  std::vector<double> masses;
  std::vector<HxTime> ages;
  std::vector<HxTime> lives;         // one round's life spans where the host keeps no array
  ChannelBuffers channels;           // the twelve data channels
  std::vector<BinParticle> records;  // one round of records of a format not held as BIN
  // An HXC channel of another name, by its host data type.
  std::vector<HxVector> otherVectors;
  std::vector<std::int32_t> otherIntegers;
  std::vector<double> otherReals;
  std::vector<std::int8_t> otherFlags;
  // Identity matching where the ids do not rise: the frame's (file id, index) pairs by id,
  // and the slot of each particle of the frame. Always: the new slots, the slots to allocate
  // (at the end of the transfer: the host particles to free), the held particles the frame
  // lacks, and the host particles allocated for new slots (at the end of a transfer whose
  // answers are not known yet: the held ones asked whether they live).
  std::vector<std::pair<std::int64_t, std::int32_t>> byId;
  std::vector<std::int32_t> slotOf;
  std::vector<ParticleSlot> slots;
  std::vector<std::int32_t> fresh;
  std::vector<std::int32_t> absent;
  std::vector<std::int32_t> held;
  // At the end of a matched transfer: whether each host particle handed over (or each held
  // one) lives, and each absent one.
  std::vector<HxBool> alive;
  std::vector<HxBool> absentAlive;
  // The "id_high" words of one round, and the first id handed over that does not fit the
  // 32-bit "id" channel (kept across transfers, for the importer to tell once).
  std::vector<std::int32_t> idHighs;
  std::optional<std::int64_t> firstWideId;

  void Resize(std::size_t n);
};

// What the importer keeps between transfers. The system's hook and the group are held
// weakly: the host may free either (another copy of the object frees the group it shares).
struct ParticleTransfer {
  WeakNode particleSystem;  // the document's particle system scene hook
  WeakNode particleGroup;
  // The host particles of the last transfer: in file order without matching, one per file
  // id in rising order with matching.
  std::vector<ParticleSlot> particleSlots;
  bool matchIds = false;
  IdTable idTable{std::vector<std::int32_t>(kIdTableSize, kEmptyIdEntry)};
  TransferBuffers buffers;

  HostParticleSystem System() const { return HostParticleSystem::OfHook(particleSystem.Get()); }
};

// Host units per file unit: 100 x PI_SCALE, rounded to a float.
double ImporterScale(const HostContainer& bc);
// A stored position in host units and world space: matrix x (scale x p), in doubles.
inline HostVector ToHostSpace(const HostMatrix& matrix, double scale, const float p[3]) {
  return matrix * HostVector(double{p[0]} * scale, double{p[1]} * scale, double{p[2]} * scale);
}

HostNode FindGroupByName(const HostParticleSystem& system, const std::string& name);

// Finds the system of op's document, registers the channels on a system without any, and
// finds or creates the group named like op. Shows why when there is no system or no group.
void SetupParticleSystem(ParticleTransfer& transfer, HostObject op);

// Frees every host particle the importer holds.
void FreeTransferredParticles(ParticleTransfer& transfer);

// Hands frame `frame` (null: no frame, the group empties) to the group.
void TransferFrame(ParticleTransfer& transfer, const ValueSources& sources,
                   const ParticleFile* frame, HostObject op);

}  // namespace hyxel
