#include "source/particles/particle_transfer.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_file.h"
#include "plugin/host_utilities.h"
#include "source/particles/particle_importer_ids.h"

namespace hyxel {

namespace {

struct RegisteredChannel {
  const char* name;
  std::int32_t dataType;
};

constexpr std::array<RegisteredChannel, kTransferChannelCount> kChannels = {{
    {"force", HX_VALUE_VECTOR},
    {"vorticity", HX_VALUE_VECTOR},
    {"normal", HX_VALUE_VECTOR},
    {"texture", HX_VALUE_VECTOR},
    {"neighbors", HX_VALUE_INT32},
    {"infobit", HX_VALUE_INT32},
    {"isolation", HX_VALUE_REAL},
    {"viscosity", HX_VALUE_REAL},
    {"density", HX_VALUE_REAL},
    {"pressure", HX_VALUE_REAL},
    {"temperature", HX_VALUE_REAL},
    {"id", HX_VALUE_INT32},
}};

HxVector ToHx(const HostVector& v) {
  return {v.x, v.y, v.z};
}

// What the transfer of one frame needs for every particle.
struct TransferContext {
  HostParticleSystem& system;
  const ValueSources& sources;
  HostMatrix matrix;  // the importer's global matrix
  double scale;       // file units to host units
  HostTime life;
  HostNode group;                         // the importer's group
  std::span<const std::int32_t> ids;      // host particle of each handed-over particle
  std::span<const std::int32_t> indices;  // its index in the frame
  TransferBuffers& buffers;

  HxVector Place(const float p[3]) const { return ToHx(ToHostSpace(matrix, scale, p)); }
  std::size_t count() const { return ids.size(); }
};

// Particles handed over per round of bulk calls: small enough that the attribute arrays and
// the host's records of one round stay in cache between the calls.
constexpr std::size_t kHandOverChunk = 1024;

// Hands the particles of a format of fixed records over one attribute at a time, a chunk of
// them per call. Each particle still gets its attributes in the same order, and a host
// particle handed over twice keeps the values of its last file particle.
void HandOverRecords(TransferContext& c, const ParticleFile& frame) {
  const ValueSources& s = c.sources;
  TransferBuffers& b = c.buffers;
  b.Resize(std::min(c.count(), kHandOverChunk));
  HostParticleSystem& system = c.system;
  BinParticle p;
  for (std::size_t first = 0; first < c.count(); first += kHandOverChunk) {
    const std::span<const std::int32_t> ids =
        c.ids.subspan(first, std::min(kHandOverChunk, c.count() - first));
    for (std::size_t k = 0; k < ids.size(); ++k) {
      frame.StoredRecord(static_cast<std::size_t>(c.indices[first + k]), p);
      b.positions[k] = c.Place(p.position);
      b.velocities[k] = ToHx(SelectVector(s[SOURCE_VELOCITY], p.velocity));
      b.vectors[0][k] = ToHx(SelectVector(s[SOURCE_FORCE], p.force));
      b.vectors[1][k] = ToHx(SelectVector(s[SOURCE_VORTICITY], p.vorticity));
      b.vectors[2][k] = ToHx(SelectVector(s[SOURCE_NORMAL], p.normal));
      b.vectors[3][k] = ToHx(SelectVector(s[SOURCE_TEXTURE], p.texture));
      b.integers[0][k] = SelectInteger(s[SOURCE_NEIGHBORS], p.neighbors);
      b.integers[1][k] = SelectInteger(s[SOURCE_INFOBIT], p.infobit);
      b.ages[k] = HostTime::FromSeconds(SelectReal(s[SOURCE_AGE], p.age));
      b.reals[0][k] = SelectReal(s[SOURCE_ISOLATION], p.isolation);
      b.reals[1][k] = SelectReal(s[SOURCE_VISCOSITY], p.viscosity);
      b.reals[2][k] = SelectReal(s[SOURCE_DENSITY], p.density);
      b.reals[3][k] = SelectReal(s[SOURCE_PRESSURE], p.pressure);
      b.masses[k] = SelectReal(s[SOURCE_MASS], p.mass);
      b.reals[4][k] = SelectReal(s[SOURCE_TEMPERATURE], p.temperature);
      b.integers[2][k] = SelectInteger(s[SOURCE_ID], static_cast<std::int32_t>(p.id));
    }
    system.SetGroups(ids, c.group);
    system.SetPositions(ids, b.positions.data());
    system.SetVelocities(ids, b.velocities.data());
    for (std::int32_t v = 0; v < 4; ++v) {
      system.SetChannelValues(ids, CHANNEL_FORCE_DATA + v, b.vectors[v].data(),
                              HX_CHANNEL_VALUE_VECTOR);
    }
    system.SetChannelValues(ids, CHANNEL_NEIGHBORS_DATA, b.integers[0].data(),
                            HX_CHANNEL_VALUE_INT32);
    system.SetChannelValues(ids, CHANNEL_INFOBIT_DATA, b.integers[1].data(),
                            HX_CHANNEL_VALUE_INT32);
    system.SetLives(ids, c.life);  // the life span before the age
    system.SetAges(ids, b.ages.data());
    for (std::int32_t r = 0; r < 5; ++r) {
      system.SetChannelValues(ids, CHANNEL_ISOLATION_DATA + r, b.reals[r].data(),
                              HX_CHANNEL_VALUE_REAL);
    }
    system.SetMasses(ids, b.masses.data());
    system.SetChannelValues(ids, CHANNEL_ID_DATA, b.integers[2].data(), HX_CHANNEL_VALUE_INT32);
  }
}

// Where the values of one HXC channel go.
enum class HxcTarget {
  kPosition,
  kVelocity,
  kVectorData,
  kIntegerData,
  kAge,
  kRealData,
  kMass,
  kNamedData,  // a channel of another name: the data channel of that name
};

struct HxcRoute {
  const HxcChannel* channel = nullptr;
  HxcTarget target = HxcTarget::kNamedData;
  std::int32_t source = 0;    // value source
  std::int32_t index = 0;     // data channel
  std::int32_t dataType = 0;  // of a named data channel
};

struct NamedRoute {
  std::string_view name;
  HxcTarget target;
  std::int32_t source;
  std::int32_t index;
};

constexpr NamedRoute kHxcRoutes[] = {
    {"position", HxcTarget::kPosition, 0, 0},
    {"velocity", HxcTarget::kVelocity, SOURCE_VELOCITY, 0},
    {"force", HxcTarget::kVectorData, SOURCE_FORCE, CHANNEL_FORCE_DATA},
    {"vorticity", HxcTarget::kVectorData, SOURCE_VORTICITY, CHANNEL_VORTICITY_DATA},
    {"normal", HxcTarget::kVectorData, SOURCE_NORMAL, CHANNEL_NORMAL_DATA},
    {"texture", HxcTarget::kVectorData, SOURCE_TEXTURE, CHANNEL_TEXTURE_DATA},
    {"neighbors", HxcTarget::kIntegerData, SOURCE_NEIGHBORS, CHANNEL_NEIGHBORS_DATA},
    {"infobit", HxcTarget::kIntegerData, SOURCE_INFOBIT, CHANNEL_INFOBIT_DATA},
    {"age", HxcTarget::kAge, SOURCE_AGE, 0},
    {"isolation", HxcTarget::kRealData, SOURCE_ISOLATION, CHANNEL_ISOLATION_DATA},
    {"viscosity", HxcTarget::kRealData, SOURCE_VISCOSITY, CHANNEL_VISCOSITY_DATA},
    {"density", HxcTarget::kRealData, SOURCE_DENSITY, CHANNEL_DENSITY_DATA},
    {"pressure", HxcTarget::kRealData, SOURCE_PRESSURE, CHANNEL_PRESSURE_DATA},
    {"mass", HxcTarget::kMass, SOURCE_MASS, 0},
    {"temperature", HxcTarget::kRealData, SOURCE_TEMPERATURE, CHANNEL_TEMPERATURE_DATA},
    {"id", HxcTarget::kIntegerData, SOURCE_ID, CHANNEL_ID_DATA},
};

// Decides each channel's target; channels of other names get a data channel of their name,
// added when the system has none yet.
std::vector<HxcRoute> RouteHxcChannels(HostParticleSystem& system, const HxcParticleFile& hxc) {
  std::vector<HxcRoute> routes;
  for (const HxcChannel& channel : hxc.channels) {
    HxcRoute route;
    route.channel = &channel;
    const auto known = std::find_if(std::begin(kHxcRoutes), std::end(kHxcRoutes),
                                    [&](const NamedRoute& r) { return r.name == channel.name; });
    if (known != std::end(kHxcRoutes)) {
      route.target = known->target;
      route.source = known->source;
      route.index = known->index;
    } else {
      std::int32_t index = FindDataChannel(system, channel.name);
      if (index < 0) index = system.AddChannel(ChannelDataType(channel.type), channel.name);
      if (index < 0) continue;
      route.index = index;
      route.dataType = system.ChannelType(index);  // an existing channel keeps its type
    }
    routes.push_back(route);
  }
  return routes;
}

// The channel's converted value of every handed-over particle; particles past the channel's
// values keep the zero of the type.
template <typename T, typename Convert>
const std::vector<T>& ChannelValues(const TransferContext& c, const HxcChannel& channel,
                                    std::vector<T>& out, Convert convert) {
  out.assign(c.count(), T{});
  const std::size_t stored =
      channel.elementSize == 0 ? 0 : channel.data.size() / channel.elementSize;
  for (std::size_t k = 0; k < c.count(); ++k) {
    const auto i = static_cast<std::size_t>(c.indices[k]);
    if (i < stored) out[k] = convert(channel.type, channel.Element(i));
  }
  return out;
}

// Channel by channel, in the frame's order, for all handed-over particles at once.
void HandOverHxc(TransferContext& c, const std::vector<HxcRoute>& routes) {
  const ValueSources& s = c.sources;
  TransferBuffers& b = c.buffers;
  HostParticleSystem& system = c.system;
  for (const HxcRoute& route : routes) {
    const ValueSource& source = s[route.source];
    const auto vector = [](std::uint32_t type, const std::byte* value) {
      std::array<float, 3> v{};  // a scalar channel under a vector name gives zero
      ChannelValueToVector(type, value, v.data());
      return v;
    };
    const auto selected = [&](std::uint32_t type, const std::byte* value) {
      return ToHx(SelectVector(source, vector(type, value).data()));
    };
    const auto real = [&](std::uint32_t type, const std::byte* value) {
      return static_cast<double>(SelectReal(source, ChannelValueToFloat(type, value, true)));
    };
    const auto integer = [&](std::uint32_t type, const std::byte* value) {
      return SelectInteger(source, ChannelValueToInt(type, value));
    };
    const HxcChannel& channel = *route.channel;
    switch (route.target) {
      case HxcTarget::kPosition:
        system.SetPositions(
            c.ids,
            ChannelValues(c, channel, b.positions, [&](std::uint32_t type, const std::byte* value) {
              return c.Place(vector(type, value).data());
            }).data());
        break;
      case HxcTarget::kVelocity:
        system.SetVelocities(c.ids, ChannelValues(c, channel, b.velocities, selected).data());
        break;
      case HxcTarget::kVectorData:
        system.SetChannelValues(c.ids, route.index,
                                ChannelValues(c, channel, b.vectors[0], selected).data(),
                                HX_CHANNEL_VALUE_VECTOR);
        break;
      case HxcTarget::kIntegerData:
        system.SetChannelValues(c.ids, route.index,
                                ChannelValues(c, channel, b.integers[0], integer).data(),
                                HX_CHANNEL_VALUE_INT32);
        break;
      case HxcTarget::kAge: {
        const std::vector<double>& seconds = ChannelValues(c, channel, b.reals[0], real);
        b.ages.resize(seconds.size());
        for (std::size_t k = 0; k < seconds.size(); ++k)
          b.ages[k] = HostTime::FromSeconds(seconds[k]);
        system.SetLives(c.ids, c.life);
        system.SetAges(c.ids, b.ages.data());
        break;
      }
      case HxcTarget::kRealData:
        system.SetChannelValues(c.ids, route.index,
                                ChannelValues(c, channel, b.reals[0], real).data(),
                                HX_CHANNEL_VALUE_REAL);
        break;
      case HxcTarget::kMass:
        system.SetMasses(c.ids, ChannelValues(c, channel, b.masses, real).data());
        break;
      case HxcTarget::kNamedData:
        switch (route.dataType) {
          case HX_VALUE_BOOL:
            system.SetChannelValues(
                c.ids, route.index,
                ChannelValues(c, channel, b.flags,
                              [](std::uint32_t type, const std::byte* value) {
                                return static_cast<std::int8_t>(ChannelValueToBool(type, value));
                              })
                    .data(),
                HX_CHANNEL_VALUE_BOOL);
            break;
          case HX_VALUE_INT32:
            system.SetChannelValues(
                c.ids, route.index,
                ChannelValues(c, channel, b.integers[0], ChannelValueToInt).data(),
                HX_CHANNEL_VALUE_INT32);
            break;
          case HX_VALUE_VECTOR:
            system.SetChannelValues(c.ids, route.index,
                                    ChannelValues(c, channel, b.vectors[0],
                                                  [&](std::uint32_t type, const std::byte* value) {
                                                    const std::array<float, 3> v =
                                                        vector(type, value);
                                                    return HxVector{v[0], v[1], v[2]};
                                                  })
                                        .data(),
                                    HX_CHANNEL_VALUE_VECTOR);
            break;
          default:
            system.SetChannelValues(
                c.ids, route.index,
                ChannelValues(c, channel, b.reals[0],
                              [](std::uint32_t type, const std::byte* value) {
                                return static_cast<double>(ChannelValueToFloat(type, value, true));
                              })
                    .data(),
                HX_CHANNEL_VALUE_REAL);
            break;
        }
        break;
    }
  }
}

bool HasAgeChannel(const HxcParticleFile& hxc) {
  return FindHxcChannel(&hxc, "age") != nullptr;
}

// Matching: entry k of the slot array belongs to file id k + 1. Grows or shrinks the array to
// `maxId` entries, allocating the new entries' particles in one go.
void ResizeMatchedSlots(ParticleTransfer& transfer, HostParticleSystem& system,
                        std::int32_t maxId) {
  std::vector<std::int32_t>& slots = transfer.particleSlots;
  const auto oldCount = static_cast<std::int32_t>(slots.size());
  if (maxId > oldCount) {
    slots.resize(static_cast<std::size_t>(maxId), -1);
    system.AllocParticles(maxId - oldCount, slots.data() + oldCount);
  } else {
    system.FreeParticles(std::span(slots).subspan(static_cast<std::size_t>(maxId)));
    slots.resize(static_cast<std::size_t>(maxId));
  }
  transfer.buffers.present.assign(slots.size(), 0);
}

// Matching: a held particle that the frame did not hand over loses its life (those handed
// over got theirs), so that the end of the transfer frees it.
void TakeLifeOfAbsent(ParticleTransfer& transfer, HostParticleSystem& system) {
  const std::vector<std::int32_t>& slots = transfer.particleSlots;
  std::vector<std::int32_t>& absent = transfer.buffers.ids;
  absent.clear();
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (slots[k] >= 0 && transfer.buffers.present[k] == 0) absent.push_back(slots[k]);
  }
  system.SetLives(absent, HostTime(0, 1));
}

}  // namespace

void TransferBuffers::Resize(std::size_t n) {
  positions.resize(n);
  velocities.resize(n);
  for (auto& v : vectors) v.resize(n);
  for (auto& v : integers) v.resize(n);
  for (auto& v : reals) v.resize(n);
  masses.resize(n);
  ages.resize(n);
}

double ImporterScale(const HostContainer& bc) {
  return static_cast<float>(bc.GetReal(PI_SCALE, 1.0) * 100.0);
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
    default:
      return HX_VALUE_REAL;
  }
}

HostNode FindGroupByName(const HostParticleSystem& system, const std::string& name) {
  for (const HostNode& group : system.Groups()) {
    if (group.GetName() == name) return group;
  }
  return HostNode();
}

std::int32_t FindDataChannel(const HostParticleSystem& system, const std::string& name) {
  for (std::int32_t i = 0, n = system.ChannelCount(); i < n; ++i) {
    if (system.ChannelName(i) == name) return i;
  }
  return -1;
}

void SetupParticleSystem(ParticleTransfer& transfer, HostObject op) {
  HostDocument document = op.GetDocument();
  HostParticleSystem system = document ? HostParticleSystem::Of(document) : HostParticleSystem();
  if (!system) {
    transfer.particleSystem.Clear();
    ShowMessage("HX Particle Importer can not be used because the particle system is missing!");
    return;
  }
  transfer.particleSystem.Set(system.node());
  if (system.ChannelCount() == 0) {
    for (const RegisteredChannel& channel : kChannels)
      system.AddChannel(channel.dataType, channel.name);
    system.node().Container().SetInt32(HX_PARTICLE_SYSTEM_LIMIT, kParticleBudget);
    // Let the system see the new channels from the start of the document's time.
    const HostTime now = document.GetTime();
    if (now.denominator != 0 && now.Get() != 0.0) {
      document.SetTime(HostTime(0, 1));
      document.ExecutePasses();
      document.SetTime(now);
      document.ExecutePasses();
    }
  }
  HostNode group = FindGroupByName(system, op.GetName());
  if (!group) {
    group = system.AllocGroup();
    if (!group) {
      ShowMessage("Could not allocate particle group!");
      return;
    }
    group.SetName(op.GetName());
    system.InsertGroup(group, HostNode(), 2);
  }
  transfer.particleGroup.Set(group);
}

void FreeTransferredParticles(ParticleTransfer& transfer) {
  // Every held particle goes, whether or not the group still counts it: entries past the
  // group's count (matching leaves gaps) and particles put into no group are ours as well.
  transfer.System().FreeParticles(transfer.particleSlots);  // free entries (-1) are skipped
  std::vector<std::int32_t>().swap(transfer.particleSlots);
}

void TransferFrame(ParticleTransfer& transfer, const ValueSources& sources,
                   const ParticleFile* frame, HostObject op) {
  HostParticleSystem system = transfer.System();
  if (!system) return;
  const HostContainer bc = op.Container();
  const double scale = ImporterScale(bc);
  transfer.matchIds = bc.GetBool(PI_MATCH_IDS, false);
  if (!transfer.matchIds) FreeTransferredParticles(transfer);
  if (frame == nullptr) {
    if (transfer.matchIds) {
      FreeTransferredParticles(transfer);
      ResetIdTable(&transfer.idTable);
    }
    return;
  }
  const std::int32_t count = LoadedParticleCount(frame);

  std::int32_t maxId = -1;
  std::vector<std::int32_t>& fileIds = transfer.buffers.fileIds;
  if (transfer.matchIds) {
    fileIds.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      fileIds[static_cast<std::size_t>(i)] = ParticleId(frame, i);
      maxId = std::max(maxId, fileIds[static_cast<std::size_t>(i)]);
    }
    if (maxId < 1) {
      transfer.matchIds = false;
      FreeTransferredParticles(transfer);
    } else if (maxId > kParticleBudget) {
      FreeTransferredParticles(transfer);
      ShowMessage("Could not allocate %d particles", maxId);
      return;
    }
  }

  std::vector<std::int32_t>& slots = transfer.particleSlots;
  if (transfer.matchIds) {
    ResizeMatchedSlots(transfer, system, maxId);
  } else {
    slots.assign(static_cast<std::size_t>(count), -1);
    const std::int32_t made = system.AllocParticles(count, slots.data());
    slots.resize(static_cast<std::size_t>(std::max(made, 0)));
    if (made != count) {
      ShowMessage("Could not allocate %d particles", count);
      return;
    }
  }

  // The host particle of each file particle handed over, in file order.
  TransferBuffers& buffers = transfer.buffers;
  buffers.ids.clear();
  buffers.indices.clear();
  bool stopped = false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t id = -1;
    if (transfer.matchIds) {
      const std::int32_t fileId = fileIds[static_cast<std::size_t>(i)];
      if (fileId < 1) continue;
      std::int32_t& entry = slots[static_cast<std::size_t>(fileId - 1)];
      if (entry < 0) entry = system.AllocParticle();
      id = entry;
      if (id >= 0) buffers.present[static_cast<std::size_t>(fileId - 1)] = 1;
    } else {
      id = slots[static_cast<std::size_t>(i)];
    }
    if (id < 0) {
      stopped = true;  // the particles before this one are still handed over
      break;
    }
    buffers.ids.push_back(id);
    buffers.indices.push_back(i);
  }

  TransferContext context{system,
                          sources,
                          op.GetMg(),
                          scale,
                          HostTime::FromSeconds(bc.GetReal(PI_LIFE, 1000.0)),
                          transfer.particleGroup.Get(),
                          buffers.ids,
                          buffers.indices,
                          buffers};
  if (const HxcParticleFile* hxc = frame->Channels()) {
    system.SetGroups(buffers.ids, context.group);
    if (transfer.matchIds && !HasAgeChannel(*hxc)) {
      // Matched particles live by their life span: without an "age" channel they get one
      // here, or the end of the transfer would take the whole frame away.
      buffers.ages.assign(buffers.ids.size(), HxTime{0, 1});
      system.SetLives(buffers.ids, context.life);
      system.SetAges(buffers.ids, buffers.ages.data());
    }
    HandOverHxc(context, RouteHxcChannels(system, *hxc));
  } else {
    HandOverRecords(context, *frame);
  }
  if (transfer.matchIds) TakeLifeOfAbsent(transfer, system);
  if (stopped) {
    ShowMessage("Could not allocate particle");
    return;
  }

  if (transfer.matchIds) {
    std::vector<std::int32_t>& gone = buffers.ids;
    gone.clear();
    for (std::int32_t& entry : slots) {
      if (entry >= 0 && !system.Alive(entry)) {
        gone.push_back(entry);
        entry = -1;
      }
    }
    system.FreeParticles(gone);
  }
}

}  // namespace hyxel
