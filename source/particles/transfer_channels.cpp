// The table of the twelve data channels and their lookup by name.

#include "source/particles/transfer_channels.h"

#include <algorithm>

#include "formats/particles/channel_type.h"
#include "plugin/value_source.h"

namespace hyxel {

// Ties each channel name to its host type, value source and buffer, so that registration, lookup
// and resizing all walk the same rows. A row's position is its identity: it must match the
// TransferChannel order, and the resolved index array runs parallel to it. A hand-over resolves
// the host indices first, then finds a row by name and uses its position to reach the host index.
// The pointer to member in each row fixes the C++ value type, which has to agree with the host
// type beside it.
const std::array<DataChannel, kTransferChannelCount> kDataChannels = {{
    {"force", HX_VALUE_VECTOR, SOURCE_FORCE, &ChannelBuffers::force},
    {"vorticity", HX_VALUE_VECTOR, SOURCE_VORTICITY, &ChannelBuffers::vorticity},
    {"normal", HX_VALUE_VECTOR, SOURCE_NORMAL, &ChannelBuffers::normal},
    {"texture", HX_VALUE_VECTOR, SOURCE_TEXTURE, &ChannelBuffers::texture},
    {"neighbors", HX_VALUE_INT32, SOURCE_NEIGHBORS, &ChannelBuffers::neighbors},
    {"infobit", HX_VALUE_INT32, SOURCE_INFOBIT, &ChannelBuffers::infobit},
    {"isolation", HX_VALUE_REAL, SOURCE_ISOLATION, &ChannelBuffers::isolation},
    {"viscosity", HX_VALUE_REAL, SOURCE_VISCOSITY, &ChannelBuffers::viscosity},
    {"density", HX_VALUE_REAL, SOURCE_DENSITY, &ChannelBuffers::density},
    {"pressure", HX_VALUE_REAL, SOURCE_PRESSURE, &ChannelBuffers::pressure},
    {"temperature", HX_VALUE_REAL, SOURCE_TEMPERATURE, &ChannelBuffers::temperature},
    {"id", HX_VALUE_INT32, SOURCE_ID, &ChannelBuffers::id},
}};

const DataChannel* FindTransferChannel(std::string_view name) {
  const auto it = std::find_if(kDataChannels.begin(), kDataChannels.end(),
                               [&](const DataChannel& c) { return c.name == name; });
  // Points into the table itself, so a caller can subtract kDataChannels.data() to get the row's
  // position.
  return it == kDataChannels.end() ? nullptr : &*it;
}

DataChannelIndices ResolveDataChannels(HostParticleSystem& system) {
  DataChannelIndices indices{};
  // The names are read once, before anything is added. Channels added below are missing from this
  // list, which does no harm because the table's names are distinct.
  std::vector<std::string> names;
  for (std::int32_t i = 0, n = system.ChannelCount(); i < n; ++i) {
    names.push_back(system.ChannelName(i));
  }
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    const DataChannel& channel = kDataChannels[k];
    const auto found = std::find(names.begin(), names.end(), channel.name);
    if (found != names.end()) {
      // On a system whose only channel is "density", indices[8] becomes 0 and the other eleven are
      // added.
      indices[k] = static_cast<std::int32_t>(found - names.begin());
    } else {
      indices[k] = system.AddChannel(channel.dataType, std::string(channel.name));
    }
  }
  return indices;
}

std::int32_t FindDataChannel(const HostParticleSystem& system, std::string_view name) {
  for (std::int32_t i = 0, n = system.ChannelCount(); i < n; ++i) {
    if (system.ChannelName(i) == name) return i;
  }
  return -1;
}

std::int32_t ChannelDataType(std::uint32_t channelType) {
  switch (channelType) {
    case CHANNEL_FLOAT3:
    case CHANNEL_DOUBLE3:
    case CHANNEL_FLOAT2:
    case CHANNEL_FLOAT4:
      return HX_VALUE_VECTOR;
    case CHANNEL_UINT64:
    case CHANNEL_UINT16:
    case CHANNEL_UINT8:
    case CHANNEL_INT32:
      return HX_VALUE_INT32;
    case CHANNEL_BOOL:
      return HX_VALUE_BOOL;
    // Scalar floating-point types and unknown ones end up here.
    default:
      return HX_VALUE_REAL;
  }
}

void ResizeChannelBuffers(ChannelBuffers& buffers, std::size_t n) {
  for (const DataChannel& channel : kDataChannels) {
    std::visit([&](auto column) { (buffers.*column).resize(n); }, channel.column);
  }
}

}  // namespace hyxel
