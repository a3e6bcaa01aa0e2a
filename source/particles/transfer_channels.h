#pragma once
// The twelve data channels the importer hands to the particle system: one table of their
// names, host data types, value sources and the named buffers that carry their values, and
// their lookup by name in a system.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plugin/host_interface.h"
#include "plugin/host_particles.h"

namespace hyxel {

// The data channels of the table, in their order of registration.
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

// One array of values per data channel, for the particles of one hand-over call.
struct ChannelBuffers {
  std::vector<HxVector> force, vorticity, normal, texture;
  std::vector<std::int32_t> neighbors, infobit, id;
  std::vector<double> isolation, viscosity, density, pressure, temperature;
};

using VectorColumn = std::vector<HxVector> ChannelBuffers::*;
using IntegerColumn = std::vector<std::int32_t> ChannelBuffers::*;
using RealColumn = std::vector<double> ChannelBuffers::*;

struct DataChannel {
  std::string_view name;  // in the particle system and in HXC files
  std::int32_t dataType;  // HX_VALUE_VECTOR, HX_VALUE_INT32 or HX_VALUE_REAL
  std::int32_t source;    // the value source that chooses its value (SOURCE_*)
  std::variant<VectorColumn, IntegerColumn, RealColumn> column;
};

// Indexed by TransferChannel.
extern const std::array<DataChannel, kTransferChannelCount> kDataChannels;

// The table's channel of that name, or null.
const DataChannel* FindTransferChannel(std::string_view name);

// The index of each table channel in a particle system; -1 where it has none.
using DataChannelIndices = std::array<std::int32_t, kTransferChannelCount>;

// Finds each table channel by name in the system, adding the ones it lacks in table order
// (all twelve on a system without channels). A channel the system refuses stays -1.
DataChannelIndices ResolveDataChannels(HostParticleSystem& system);

// The index of the first data channel of that name, or -1 (also without a system).
std::int32_t FindDataChannel(const HostParticleSystem& system, std::string_view name);

// The host data type of an HXC channel type: vector, integer, boolean or real.
std::int32_t ChannelDataType(std::uint32_t channelType);

// Resizes every buffer of the table to `n` values.
void ResizeChannelBuffers(ChannelBuffers& buffers, std::size_t n);

}  // namespace hyxel
