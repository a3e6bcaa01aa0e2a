#pragma once
// Handing loaded particle frames to the document's particle system: the system and the
// importer's group are found or created, twelve data channels are registered, and each
// frame's particles become host particles (fresh ones per frame, or the same host particle
// for the same file id across frames when identity matching is on).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/particles/particle_file.h"
#include "plugin/host_node.h"
#include "plugin/host_particles.h"
#include "plugin/host_types.h"
#include "plugin/value_source.h"
#include "plugin/weak_node.h"
#include "utilities/id_table.h"

namespace hyxel {

// The data channels this importer registers, by index.
enum TransferChannel : std::int32_t {
  CHANNEL_FORCE_DATA,
  CHANNEL_VORTICITY_DATA,
  CHANNEL_NORMAL_DATA,
  CHANNEL_TEXTURE_DATA,
  CHANNEL_NEIGHBORS_DATA,
  CHANNEL_INFOBIT_DATA,
  CHANNEL_ISOLATION_DATA,
  CHANNEL_VISCOSITY_DATA,
  CHANNEL_DENSITY_DATA,
  CHANNEL_PRESSURE_DATA,
  CHANNEL_TEMPERATURE_DATA,
  CHANNEL_ID_DATA,
  kTransferChannelCount
};

// The particle count a system is set up for when the importer registers its channels. File
// ids above it cannot be matched: the slot array is indexed by id.
inline constexpr std::int32_t kParticleBudget = 100000000;
inline constexpr std::size_t kIdTableSize = 100;

// Arrays of one attribute for all particles of a frame, handed to the host in one call each;
// kept between transfers so that each frame reuses them.
struct TransferBuffers {
  std::vector<std::int32_t> ids;      // host particles, in file order
  std::vector<std::int32_t> indices;  // their index in the frame
  std::vector<std::int32_t> fileIds;  // of every particle of the frame, when matching
  std::vector<std::uint8_t> present;  // by slot, when matching: handed over in this frame
  std::vector<HxVector> positions, velocities;
  std::array<std::vector<HxVector>, 4> vectors;       // data channels 0 to 3
  std::array<std::vector<std::int32_t>, 3> integers;  // data channels 4, 5 and 11
  std::array<std::vector<double>, 5> reals;           // data channels 6 to 10
  std::vector<double> masses;
  std::vector<HxTime> ages;
  std::vector<std::int8_t> flags;

  void Resize(std::size_t n);
};

// What the importer keeps between transfers. The system's hook and the group are held
// weakly: the host may free either (another copy of the object frees the group it shares).
struct ParticleTransfer {
  WeakNode particleSystem;  // the document's particle system scene hook
  WeakNode particleGroup;
  std::vector<std::int32_t> particleSlots;  // host particle ids; -1 marks a free entry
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

// The host data type of an HXC channel type: vector, integer, boolean or real.
std::int32_t ChannelDataType(std::uint32_t channelType);

HostNode FindGroupByName(const HostParticleSystem& system, const std::string& name);
// The index of the first data channel of that name, or -1 (also without a system).
std::int32_t FindDataChannel(const HostParticleSystem& system, const std::string& name);

// Finds the system of op's document, registers the channels on a system without any, and
// finds or creates the group named like op. Shows why when there is no system or no group.
void SetupParticleSystem(ParticleTransfer& transfer, HostObject op);

// Frees every host particle the importer holds and its slot array.
void FreeTransferredParticles(ParticleTransfer& transfer);

// Hands frame `frame` (null: no frame, the group empties) to the group.
void TransferFrame(ParticleTransfer& transfer, const ValueSources& sources,
                   const ParticleFile* frame, HostObject op);

}  // namespace hyxel
