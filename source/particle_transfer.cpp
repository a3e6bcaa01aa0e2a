/*
 * Hands the particles of a loaded frame to the Thinking Particles system and keeps the ids of the
 * particles it allocated in particleSlots, where -1 marks an empty slot. SetupThinkingParticles
 * has to run first, as it links the system and the group that TransferFrame uses. Without id
 * matching, a transfer frees the old particles and allocates a new batch. With matching, a slot
 * belongs to a file id, so a particle can live on from frame to frame. BIN and proxy records share
 * one path through StoredParticle, while HXC channels are routed by name once per frame and then
 * copied for each particle.
 */
#include "source/particle_transfer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/particles/channel_type.h"
#include "plugin/host_utilities.h"
#include "source/particle_importer_ids.h"

namespace hyxel {

namespace {

struct ChannelSpec {
  const char* name;
  std::int32_t dataType;
};

// HandOver addresses these channels by the fixed CHANNEL_..._DATA numbers. They are added to an
// empty system in this order, so the order has to agree with those numbers.
constexpr std::array<ChannelSpec, kTransferChannelCount> kChannels = {{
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

// Writes data channel values of the three kinds the importer hands over.
class ChannelWriter {
 public:
  // Keeps a reference to the system, so a writer must not outlive it. The callers make one on the
  // stack for each particle.
  ChannelWriter(HostParticleSystem& system, std::int32_t id) : system_(system), id_(id) {}
  void Vector(std::int32_t index, const HostVector& value) {
    // SetChannelValue gets an address and a type tag, so the variable pointed to must have exactly
    // the type the tag names. That is why the vector is converted first and a bool goes through an
    // 8-bit integer.
    const HxVector v = value;
    system_.SetChannelValue(id_, index, &v, HX_CHANNEL_VALUE_VECTOR);
  }
  void Integer(std::int32_t index, std::int32_t value) {
    system_.SetChannelValue(id_, index, &value, HX_CHANNEL_VALUE_INT32);
  }
  void Real(std::int32_t index, double value) {
    system_.SetChannelValue(id_, index, &value, HX_CHANNEL_VALUE_REAL);
  }
  void Bool(std::int32_t index, bool value) {
    const std::int8_t b = value ? 1 : 0;
    system_.SetChannelValue(id_, index, &b, HX_CHANNEL_VALUE_BOOL);
  }

 private:
  HostParticleSystem& system_;
  std::int32_t id_;
};

// The values of one BIN or proxy particle, as the file holds them.
struct StoredParticle {
  // The six pointers borrow from the file record, so a StoredParticle is valid only while its
  // frame stays loaded.
  const float* position;
  const float* velocity;
  const float* force;
  const float* vorticity;
  const float* normal;
  const float* texture;
  std::int32_t neighbors = 0;
  std::int32_t infobit = 0;
  float age = 0.0f;
  float isolation = 0.0f;
  float viscosity = 0.0f;
  float density = 0.0f;
  float pressure = 0.0f;
  float mass = 0.0f;
  float temperature = 0.0f;
  std::int32_t id = 0;
};

// Has static storage because FromProxy returns pointers to it.
constexpr float kZeroVector[3] = {0.0f, 0.0f, 0.0f};

StoredParticle FromBin(const BinParticle& r) {
  // Filled by position, so the values must stay in the order in which StoredParticle declares its
  // fields.
  return {r.position, r.velocity,  r.force,       r.vorticity,
          r.normal,   r.texture,   r.neighbors,   r.infobit,
          r.age,      r.isolation, r.viscosity,   r.density,
          r.pressure, r.mass,      r.temperature, static_cast<std::int32_t>(r.id)};
}

// A proxy record carries position, velocity and id; every other value is the zero of its
// kind.
StoredParticle FromProxy(const ProxyParticle& r) {
  StoredParticle p{r.position, r.velocity, kZeroVector, kZeroVector, kZeroVector, kZeroVector};
  p.id = static_cast<std::int32_t>(r.id);
  return p;
}

// What the transfer of one frame needs for every particle.
struct TransferContext {
  HostParticleSystem& system;
  const ValueSources& sources;
  HostMatrix matrix;  // the importer's global matrix
  double scale;       // file units to host units
  HostTime life;
  HostNode group;

  // Turns a file position into a host position. Only positions take this way; HandOver and
  // HandOverHxc pass velocities and the other vectors on without the matrix and scale.
  HostVector Place(const float p[3]) const { return ToHostSpace(matrix, scale, p); }
};

// Except for the position and the life, a value passes through its value source, which picks what
// is handed over. The life is the same for the whole frame and comes from the importer's settings.
void HandOver(TransferContext& c, std::int32_t id, const StoredParticle& p) {
  const ValueSources& s = c.sources;
  HostParticleSystem& system = c.system;
  ChannelWriter data(system, id);
  system.SetPosition(id, c.Place(p.position));
  system.SetVelocity(id, SelectVector(s[SOURCE_VELOCITY], p.velocity));
  data.Vector(CHANNEL_FORCE_DATA, SelectVector(s[SOURCE_FORCE], p.force));
  data.Vector(CHANNEL_VORTICITY_DATA, SelectVector(s[SOURCE_VORTICITY], p.vorticity));
  data.Vector(CHANNEL_NORMAL_DATA, SelectVector(s[SOURCE_NORMAL], p.normal));
  data.Vector(CHANNEL_TEXTURE_DATA, SelectVector(s[SOURCE_TEXTURE], p.texture));
  data.Integer(CHANNEL_NEIGHBORS_DATA, SelectInteger(s[SOURCE_NEIGHBORS], p.neighbors));
  data.Integer(CHANNEL_INFOBIT_DATA, SelectInteger(s[SOURCE_INFOBIT], p.infobit));
  system.SetLife(id, c.life);
  system.SetAge(id, HostTime::FromSeconds(SelectReal(s[SOURCE_AGE], p.age)));
  data.Real(CHANNEL_ISOLATION_DATA, SelectReal(s[SOURCE_ISOLATION], p.isolation));
  data.Real(CHANNEL_VISCOSITY_DATA, SelectReal(s[SOURCE_VISCOSITY], p.viscosity));
  data.Real(CHANNEL_DENSITY_DATA, SelectReal(s[SOURCE_DENSITY], p.density));
  data.Real(CHANNEL_PRESSURE_DATA, SelectReal(s[SOURCE_PRESSURE], p.pressure));
  system.SetMass(id, SelectReal(s[SOURCE_MASS], p.mass));
  data.Real(CHANNEL_TEMPERATURE_DATA, SelectReal(s[SOURCE_TEMPERATURE], p.temperature));
  data.Integer(CHANNEL_ID_DATA, SelectInteger(s[SOURCE_ID], p.id));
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
  // Points into the channel list of the loaded file, so routes must not be kept beyond the frame
  // they were made for.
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

// The names are compared exactly. The zeros are placeholders: a position has no value source, and
// position, velocity, age and mass are set on the particle itself and not in a data channel.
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
      std::int32_t index = -1;
      // The first data channel of that name wins. Looking before adding keeps a sequence from
      // adding the same channel again with each frame.
      for (std::int32_t i = 0, n = system.ChannelCount(); i < n; ++i) {
        if (system.ChannelName(i) == channel.name) {
          index = i;
          break;
        }
      }
      if (index < 0) index = system.AddChannel(ChannelDataType(channel.type), channel.name);
      // A channel that could not be added is left out of the routes, and the file's other channels
      // still get through.
      if (index < 0) continue;
      route.index = index;
      route.dataType = system.ChannelType(index);  // an existing channel keeps its type
    }
    routes.push_back(route);
  }
  return routes;
}

void HandOverHxc(TransferContext& c, std::int32_t id, const std::vector<HxcRoute>& routes,
                 std::size_t i) {
  const ValueSources& s = c.sources;
  ChannelWriter data(c.system, id);
  for (const HxcRoute& route : routes) {
    const HxcChannel& channel = *route.channel;
    // A channel may hold fewer elements than the frame has particles. With 120 bytes of 12 each,
    // particle 10 and later ones get nothing from it. The zero test comes first to keep the
    // division valid.
    if (channel.elementSize == 0 || i >= channel.data.size() / channel.elementSize) continue;
    const std::byte* value = channel.Element(i);
    const std::uint32_t type = channel.type;
    float v[3] = {0.0f, 0.0f, 0.0f};  // a scalar channel under a vector name gives zero
    switch (route.target) {
      case HxcTarget::kPosition:
        ChannelValueToVector(type, value, v);
        c.system.SetPosition(id, c.Place(v));
        break;
      case HxcTarget::kVelocity:
        ChannelValueToVector(type, value, v);
        c.system.SetVelocity(id, SelectVector(s[route.source], v));
        break;
      case HxcTarget::kVectorData:
        ChannelValueToVector(type, value, v);
        data.Vector(route.index, SelectVector(s[route.source], v));
        break;
      case HxcTarget::kIntegerData:
        data.Integer(route.index, SelectInteger(s[route.source], ChannelValueToInt(type, value)));
        break;
      case HxcTarget::kAge:
        // Life is set only along with an age here. For matched particles of a file without an
        // "age" channel, TransferFrame sets it before this call.
        c.system.SetLife(id, c.life);
        c.system.SetAge(id, HostTime::FromSeconds(SelectReal(
                                s[route.source], ChannelValueToFloat(type, value, true))));
        break;
      case HxcTarget::kRealData:
        data.Real(route.index, SelectReal(s[route.source], ChannelValueToFloat(type, value, true)));
        break;
      case HxcTarget::kMass:
        c.system.SetMass(id, SelectReal(s[route.source], ChannelValueToFloat(type, value, true)));
        break;
      case HxcTarget::kNamedData:
        // The type of the host's channel decides the conversion, not that of the file. A float
        // channel that meets an existing HX_VALUE_INT32 channel of its name is written as
        // integers.
        switch (route.dataType) {
          case HX_VALUE_BOOL:
            data.Bool(route.index, ChannelValueToBool(type, value));
            break;
          case HX_VALUE_INT32:
            data.Integer(route.index, ChannelValueToInt(type, value));
            break;
          case HX_VALUE_VECTOR:
            ChannelValueToVector(type, value, v);
            data.Vector(route.index, HostVector(v[0], v[1], v[2]));
            break;
          default:
            data.Real(route.index, ChannelValueToFloat(type, value, true));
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
// `maxId` entries, allocating the new entries' particles in one go, then takes the life of
// every held particle (those present in the frame get it back).
void ResizeMatchedSlots(ParticleTransfer& transfer, HostParticleSystem& system,
                        std::int32_t maxId) {
  std::vector<std::int32_t>& slots = transfer.particleSlots;
  const auto oldCount = static_cast<std::int32_t>(slots.size());
  if (maxId > oldCount) {
    // Going from 3 to 5 entries fills slots 3 and 4 with one allocation. They start as -1, so an
    // entry the system does not fill reads as empty.
    slots.resize(static_cast<std::size_t>(maxId), -1);
    system.AllocParticles(maxId - oldCount, slots.data() + oldCount);
  } else {
    // The particles have to be freed before the array shrinks, since their ids are held nowhere
    // else. Going from 5 to 3 frees those of slots 3 and 4.
    for (std::int32_t k = maxId; k < oldCount; ++k) {
      if (slots[k] >= 0) system.FreeParticle(slots[k]);
    }
    slots.resize(static_cast<std::size_t>(maxId));
  }
  for (std::int32_t id : slots) {
    if (id >= 0) system.SetLife(id, HostTime(0, 1));
  }
}

}  // namespace

double ImporterScale(const HostContainer& bc) {
  // The product is rounded to single precision before it is returned as a double: a scale of 0.123
  // gives about 12.30000019, not 12.3.
  return static_cast<float>(bc.GetReal(PI_SCALE, 1.0) * 100.0);
}

// Picks the type for a data channel that has to be added. Two- and four-component channels become
// vectors too, 64-bit integers share the 32-bit type, and a type not listed becomes a real.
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
    // With several groups of one name the first is taken. No match gives an empty node.
    if (group.GetName() == name) return group;
  }
  return HostNode();
}

bool HasDataChannel(const HostParticleSystem& system, const std::string& name) {
  if (!system) return false;
  for (std::int32_t i = 0, n = system.ChannelCount(); i < n; ++i) {
    if (system.ChannelName(i) == name) return true;
  }
  return false;
}

void SetupThinkingParticles(ParticleTransfer& transfer, HostObject op) {
  HostDocument document = op.GetDocument();
  HostParticleSystem system = document ? HostParticleSystem::Of(document) : HostParticleSystem();
  if (!system) {
    // With the link cleared, TransferFrame finds no system and returns at once.
    transfer.tpSystem.Clear();
    ShowMessage("HX Particle Importer can not be used because Thinking Particles is missing!");
    return;
  }
  transfer.tpSystem.Set(system.node());
  // Only a system without channels gets the table, so running the setup again does not add it
  // twice.
  if (system.ChannelCount() == 0) {
    for (const ChannelSpec& channel : kChannels) system.AddChannel(channel.dataType, channel.name);
    system.node().Container().SetInt32(HX_PARTICLE_SYSTEM_LIMIT, kParticleBudget);
    // Let the system see the new channels from the start of the document's time.
    const HostTime now = document.GetTime();
    // Time zero needs no detour. The denominator is tested before the time is turned into seconds.
    if (now.denominator != 0 && now.Get() != 0.0) {
      document.SetTime(HostTime(0, 1));
      document.ExecutePasses();
      document.SetTime(now);
      document.ExecutePasses();
    }
  }
  // The group is tied to the importer only by name. Renaming the object therefore leads to a new
  // group at the next setup, and importers of the same name share one.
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
  transfer.tpGroup.Set(group);
}

void FreeTransferredParticles(ParticleTransfer& transfer) {
  // Every held particle goes, whether or not the group still counts it: entries past the
  // group's count (matching leaves gaps) and particles put into no group are ours as well.
  HostParticleSystem system = transfer.System();
  if (system) {
    for (std::int32_t id : transfer.particleSlots) {
      if (id >= 0) system.FreeParticle(id);
    }
  }
  // Swapping with a temporary also gives back the memory, which clear() would keep. If the system
  // is gone, the ids are simply dropped.
  std::vector<std::int32_t>().swap(transfer.particleSlots);
}

void TransferFrame(ParticleTransfer& transfer, const ValueSources& sources,
                   const ParticleFile* frame, HostObject op) {
  HostParticleSystem system = transfer.System();
  if (!system) return;
  const HostContainer bc = op.Container();
  const double scale = ImporterScale(bc);
  transfer.matchIds = bc.GetBool(PI_MATCH_IDS, false);
  // Without matching nothing carries over, so the old particles go before the frame is even looked
  // at.
  if (!transfer.matchIds) FreeTransferredParticles(transfer);
  // No frame means no particles. Only the matched ones are still held at this point, and the id
  // table is reset with them.
  if (frame == nullptr) {
    if (transfer.matchIds) {
      FreeTransferredParticles(transfer);
      ResetIdTable(&transfer.idTable);
    }
    return;
  }
  const std::int32_t count = LoadedParticleCount(frame);

  std::int32_t maxId = -1;
  if (transfer.matchIds) {
    for (std::int32_t i = 0; i < count; ++i) maxId = std::max(maxId, ParticleId(frame, i));
    // A frame without an id of 1 or more, such as an empty one or one with only zeros, cannot be
    // matched and is transferred as an unmatched batch.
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
    // Keeps only the slots that were really filled, so that a later FreeTransferredParticles
    // returns a partial batch too. A negative answer counts as none.
    slots.resize(static_cast<std::size_t>(std::max(made, 0)));
    if (made != count) {
      ShowMessage("Could not allocate %d particles", count);
      return;
    }
  }

  std::vector<HxcRoute> routes;
  bool giveLife = false;  // matched HXC particles without an "age" channel
  if (frame->hxc) {
    routes = RouteHxcChannels(system, *frame->hxc);
    // ResizeMatchedSlots has set the life of the held particles to zero. Without an "age" channel
    // nothing in HandOverHxc would restore it, and the sweep at the end would take them for
    // missing.
    giveLife = transfer.matchIds && !HasAgeChannel(*frame->hxc);
  }
  TransferContext context{system,
                          sources,
                          op.GetMg(),
                          scale,
                          HostTime::FromSeconds(bc.GetReal(PI_LIFE, 1000.0)),
                          transfer.tpGroup.Get()};

  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t id = -1;
    if (transfer.matchIds) {
      const std::int32_t fileId = ParticleId(frame, i);
      if (fileId < 1) continue;
      // In range because maxId was taken over the same ids. File ids 2 and 5 use slots 1 and 4 of
      // five. Records that repeat an id write to the same particle, and the last one wins.
      std::int32_t& entry = slots[static_cast<std::size_t>(fileId - 1)];
      // A slot is empty when the sweep of an earlier frame freed its particle or the batch
      // allocation did not fill it.
      if (entry < 0) entry = system.AllocParticle();
      id = entry;
    } else {
      id = slots[static_cast<std::size_t>(i)];
    }
    if (id < 0) {
      ShowMessage("Could not allocate particle");
      return;
    }
    system.SetGroup(id, context.group);
    const auto index = static_cast<std::size_t>(i);
    if (frame->bin) {
      HandOver(context, id, FromBin(frame->bin->particles[index]));
    } else if (frame->proxy) {
      HandOver(context, id, FromProxy(frame->proxy->particles[index]));
    } else {
      // Has to come before HandOverHxc, which may write data but will not set a life for these
      // particles.
      if (giveLife) {
        system.SetLife(id, context.life);
        system.SetAge(id, HostTime(0, 1));
      }
      HandOverHxc(context, id, routes, index);
    }
  }

  // Particles whose id is not in this frame still have the zero life from ResizeMatchedSlots and
  // are freed here. With ids 2 and 5 that empties slots 0, 2 and 3.
  if (transfer.matchIds) {
    for (std::int32_t& entry : slots) {
      if (entry >= 0 && !system.Alive(entry)) {
        system.FreeParticle(entry);
        // Marks the slot empty, so the particle is not freed twice and the id gets a new one when
        // it returns.
        entry = -1;
      }
    }
  }
}

}  // namespace hyxel
