#include "source/particles/particle_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "plugin/host_particles.h"
#include "plugin/host_utilities.h"
#include "plugin/scene_copy.h"
#include "sequences/frame_cache.h"
#include "source/particles/particle_id_words.h"
#include "source/particles/particle_importer_ids.h"
#include "source/particles/transfer_channels.h"

namespace hyxel {

namespace {

// A position of 250 host units is written as 2.5.
constexpr double kToFile = 0.01;  // host units to simulator units

// Minimum, maximum and mean of a value over the exported particles; (0, 0, 0) for none.
class Statistics {
 public:
  void Add(double value) {
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
    sum_ += value;
    ++count_;
  }
  // Stores minimum, maximum and mean in that order, each multiplied by the factor: 2, 4 and 9 with
  // 0.01 give 0.02, 0.09 and 0.05.
  void Store(float (&triple)[3], double factor = 1.0) const {
    // Without particles the extremes still hold their starting values and the mean would be 0 / 0.
    if (count_ == 0) {
      triple[0] = triple[1] = triple[2] = 0.0f;
      return;
    }
    triple[0] = static_cast<float>(minimum_ * factor);
    triple[1] = static_cast<float>(maximum_ * factor);
    triple[2] = static_cast<float>(sum_ / static_cast<double>(count_) * factor);
  }

 private:
  // The extremes start the wrong way round so that the first value replaces both. The maximum
  // needs lowest(), because min() of a double is the smallest positive normal number and would
  // beat negative values.
  double minimum_ = std::numeric_limits<double>::max();
  double maximum_ = std::numeric_limits<double>::lowest();
  double sum_ = 0.0;
  std::int64_t count_ = 0;
};

double Length(const HostVector& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void CopyTriple(float (&to)[3], const float (&from)[3]) {
  std::copy(std::begin(from), std::end(from), std::begin(to));
}

void SetFloats(float (&to)[3], const HxVector& v, double factor = 1.0) {
  to[0] = static_cast<float>(v.x * factor);
  to[1] = static_cast<float>(v.y * factor);
  to[2] = static_cast<float>(v.z * factor);
}

// The record prepared for writing at `path`, its header from the source's values.
// Null with `error` set, naming the system's reason, when the file cannot be created.
std::unique_ptr<BinParticleFile> PrepareFile(const std::string& path,
                                             const ParticleHeaderValues& header, std::int32_t frame,
                                             std::string& error) {
  auto file = CreateBinParticleFile(path, error);
  if (!file) return nullptr;
  file->name = header.fluidName.substr(0, kBinParticleNameSize - 1);
  file->version = header.version;
  file->scale = header.scale;
  file->fluidType = header.fluidType;
  file->fps = header.fps;
  file->radius = header.radius;
  CopyTriple(file->emitterPosition, header.emitterPosition);
  CopyTriple(file->emitterRotation, header.emitterRotation);
  CopyTriple(file->emitterScale, header.emitterScale);
  // The elapsed time below follows the header's rate, not the document's: frame 45 at 30 frames
  // per second gives 1.5.
  file->frame = frame;
  // A header rate below 1 has no elapsed time.
  file->elapsedTime =
      header.fps >= 1 ? static_cast<float>(frame) / static_cast<float>(header.fps) : 0.0f;
  return file;
}

// Writes the file and frees it; its records go back to `keep` when given.
std::string Finish(std::unique_ptr<BinParticleFile> file,
                   std::vector<BinParticle>* keep = nullptr) {
  file->particleCount = static_cast<std::int32_t>(file->particles.size());
  // Callers read an empty string as success, so a failure that brings no text of its own is given
  // one.
  const bool written = WriteBinParticleFile(file.get()) == 1;
  std::string error =
      written ? std::string() : (file->error.empty() ? "write failed" : file->error);
  // The records must be taken out before the file is freed, or their memory would go with it.
  if (keep != nullptr) keep->swap(file->particles);
  FreeBinParticleFile(std::move(file));
  return error;
}

// The index of a data channel: the name with its type suffix first ("force(Vector)"), then
// the plain name the importer registers ("force").
std::int32_t ExportChannel(const HostParticleSystem& system, std::string_view name,
                           std::int32_t dataType) {
  const char* suffix = dataType == HX_VALUE_VECTOR  ? "(Vector)"
                       : dataType == HX_VALUE_INT32 ? "(Integer)"
                                                    : "(Real)";
  const std::int32_t suffixed = FindDataChannel(system, std::string(name) + suffix);
  return suffixed >= 0 ? suffixed : FindDataChannel(system, name);
}

// The integer channel's value of each particle; 0 without the channel or its values.
void ReadIntegers(const HostParticleSystem& system, std::span<const std::int32_t> ids,
                  std::int32_t index, std::vector<std::int32_t>& out) {
  out.assign(ids.size(), 0);
  if (index < 0 || ids.empty()) return;
  if (!system.ChannelValues(ids, index, out.data(), HX_CHANNEL_VALUE_INT32)) {
    std::fill(out.begin(), out.end(), 0);
  }
}

// Where the id each particle is written with comes from: its "id" channel (the low 32 bits)
// and "id_high" (the rest), or its host id when the system has no "id" channel.
struct IdChannels {
  std::int32_t low = -1;
  std::int32_t high = -1;
};

// The ids the particles are written with.
void ExportedIds(const HostParticleSystem& system, std::span<const std::int32_t> ids,
                 const IdChannels& channels, std::vector<std::int32_t>& lows,
                 std::vector<std::int32_t>& highs, std::vector<std::int64_t>& out) {
  out.assign(ids.begin(), ids.end());
  if (channels.low < 0) return;
  ReadIntegers(system, ids, channels.low, lows);
  ReadIntegers(system, ids, channels.high, highs);
  for (std::size_t i = 0; i < ids.size(); ++i) out[i] = IdFromWords(lows[i], highs[i]);
}

// The data channels of a set of particles, read one channel at a time into the buffers; a
// channel the system does not have reads 0.
class ChannelColumns {
 public:
  ChannelColumns(const HostParticleSystem& system, std::span<const std::int32_t> ids,
                 const std::array<std::int32_t, kTransferChannelCount>& indices,
                 GroupFrameBuffers& buffers)
      : buffers_(buffers) {
    // Each channel has a slot in all three lists, so one channel number serves every type, though
    // only the list of its own type is filled.
    buffers.vectors.resize(kDataChannels.size());
    buffers.integers.resize(kDataChannels.size());
    buffers.reals.resize(kDataChannels.size());
    for (std::size_t c = 0; c < kDataChannels.size(); ++c) {
      // The buffers still hold the last frame. Without clearing, a channel that has gone missing
      // would return its old values instead of 0.
      buffers.vectors[c].clear();
      buffers.integers[c].clear();
      buffers.reals[c].clear();
      if (indices[c] >= 0) Read(system, ids, indices[c], c);
    }
  }
  HxVector Vector(std::size_t channel, std::size_t i) const {
    const auto& column = buffers_.vectors[channel];
    // An empty column reads as zero for every particle, which covers both missing channels and
    // failed reads.
    return i < column.size() ? column[i] : HxVector{0, 0, 0};
  }
  std::int32_t Integer(std::size_t channel, std::size_t i) const {
    const auto& column = buffers_.integers[channel];
    return i < column.size() ? column[i] : 0;
  }
  double Real(std::size_t channel, std::size_t i) const {
    const auto& column = buffers_.reals[channel];
    return i < column.size() ? column[i] : 0.0;
  }

 private:
  template <typename T>
  static void ReadInto(const HostParticleSystem& system, std::span<const std::int32_t> ids,
                       std::int32_t index, std::vector<T>& column, std::int32_t valueType) {
    column.resize(ids.size());
    if (!system.ChannelValues(ids, index, column.data(), valueType)) column.clear();
  }
  void Read(const HostParticleSystem& system, std::span<const std::int32_t> ids, std::int32_t index,
            std::size_t c) {
    switch (kDataChannels[c].dataType) {
      case HX_VALUE_VECTOR:
        return ReadInto(system, ids, index, buffers_.vectors[c], HX_CHANNEL_VALUE_VECTOR);
      case HX_VALUE_INT32:
        return ReadInto(system, ids, index, buffers_.integers[c], HX_CHANNEL_VALUE_INT32);
      default:
        return ReadInto(system, ids, index, buffers_.reals[c], HX_CHANNEL_VALUE_REAL);
    }
  }

  GroupFrameBuffers& buffers_;
};

std::vector<std::int32_t> AliveParticles(const HostParticleSystem& system, const HostNode& group) {
  std::vector<std::int32_t> ids = system.GroupParticles(group);
  std::vector<HxBool> alive(ids.size());
  system.Alive(ids, alive.data());  // one call for the whole group where the host has it
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Compacts the list in place: `kept` never runs ahead of `i`, so no unread id is overwritten
    // and the order stays. Ids 4, 7, 9 with 7 dead become 4, 9.
    if (alive[i] != 0) ids[kept++] = ids[i];
  }
  ids.resize(kept);
  return ids;
}

}  // namespace

std::string WriteEmitterFrame(const HostNode& emitter, const ParticleHeaderValues& header,
                              std::int32_t frame, const std::string& path) {
  std::string error;
  auto file = PrepareFile(path, header, frame, error);
  if (!file) return error;
  // An emitter without a particle tag has no particles: the frame is written empty.
  const HostNode tag = emitter.GetTag(HX_TYPE_TAG_PARTICLE);
  const std::int32_t n = tag ? EmitterParticleCount(emitter) : 0;
  Statistics speed;
  constexpr std::int32_t kExported = HX_EMITTER_PARTICLE_VISIBLE | HX_EMITTER_PARTICLE_ALIVE;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto particle = EmitterParticle(tag, i);
    // Both bits are required: a particle that is only alive or only visible is left out of the
    // records and the statistics.
    if (!particle || (particle->bits & kExported) != kExported) continue;
    speed.Add(static_cast<float>(Length(particle->velocity)));
    BinParticle record;
    SetFloats(record.position, particle->position, kToFile);
    SetFloats(record.velocity, particle->velocity, kToFile);
    record.age = static_cast<float>(particle->time);
    // The id comes from the emitter's slot and not from the place in the file, so skipped
    // particles leave gaps: slots 0 and 2 are written as 1 and 3.
    record.id = static_cast<std::int64_t>(i) + 1;
    record.viscosity = 3.0f;
    record.density = 1000.0f;
    record.pressure = 1.0f;
    record.mass = 1.0f;
    record.temperature = 1000.0f;
    file->particles.push_back(record);
  }
  // The header speeds in the records' units.
  speed.Store(file->speed, kToFile);
  return Finish(std::move(file));
}

std::string WriteGroupFrame(HostDocument document, const HostNode& group,
                            const ParticleHeaderValues& header, bool velocityFromMotion,
                            std::int32_t frame, const std::string& path,
                            GroupFrameBuffers& buffers) {
  HostParticleSystem system = HostParticleSystem::Of(document);
  if (!system) return "the document has no particle system";
  const std::int32_t fps = document.GetFps();

  std::array<std::int32_t, kTransferChannelCount> channel{};
  for (std::size_t c = 0; c < kDataChannels.size(); ++c) {
    channel[c] = ExportChannel(system, kDataChannels[c].name, kDataChannels[c].dataType);
  }
  const IdChannels idChannels{channel[CHANNEL_ID_DATA],
                              ExportChannel(system, kIdHighChannel, HX_VALUE_INT32)};

  // Positions one frame on, by the id each particle is written with: host particles are
  // made anew each frame when the importer does not match ids, so their host ids pair
  // other particles.
  std::unordered_map<std::int64_t, HxVector> next;
  if (velocityFromMotion && fps > 0) {
    const HostTime now = document.GetTime();
    document.SetTime(HostTime::FromFrame(frame + 1, fps));
    document.ExecutePasses();
    const std::vector<std::int32_t> later = AliveParticles(system, group);
    ExportedIds(system, later, idChannels, buffers.idLows, buffers.idHighs, buffers.exportedIds);
    for (std::size_t i = 0; i < later.size(); ++i) {
      next.emplace(buffers.exportedIds[i], system.Position(later[i]));  // the first id counts
    }
    document.SetTime(now);
    document.ExecutePasses();
  }

  std::string error;
  auto file = PrepareFile(path, header, frame, error);
  if (!file) return error;
  // Every value is read for all particles at once, then the records are built.
  buffers.ids = AliveParticles(system, group);
  const std::vector<std::int32_t>& alive = buffers.ids;
  const std::size_t n = alive.size();
  for (auto* column : {&buffers.positions, &buffers.velocities}) column->resize(n);
  buffers.masses.resize(n);
  buffers.ages.resize(n);
  system.Positions(alive, buffers.positions.data());
  system.Velocities(alive, buffers.velocities.data());
  system.Masses(alive, buffers.masses.data());
  system.Ages(alive, buffers.ages.data());
  const ChannelColumns columns(system, alive, channel, buffers);
  ExportedIds(system, alive, idChannels, buffers.idLows, buffers.idHighs, buffers.exportedIds);

  Statistics speed, pressure, temperature;
  // The records of the last frame lend their memory: each record is set whole.
  file->particles.swap(buffers.records);
  file->particles.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const HostVector position = buffers.positions[i];
    HostVector velocity = buffers.velocities[i];
    const std::int64_t id = buffers.exportedIds[i];
    // Files before version 12 hold 32-bit ids.
    if (header.version < 12 && id != static_cast<std::int32_t>(id) && !buffers.firstCutId) {
      buffers.firstCutId = id;
    }
    if (velocityFromMotion) {
      auto it = next.find(id);
      velocity =
          it == next.end() ? HostVector() : (HostVector(it->second) - position) * (fps * kToFile);
    }
    BinParticle& record = file->particles[i];
    record = BinParticle();
    SetFloats(record.position, position, kToFile);
    SetFloats(record.velocity, velocity);
    SetFloats(record.force, columns.Vector(CHANNEL_FORCE_DATA, i));
    SetFloats(record.vorticity, columns.Vector(CHANNEL_VORTICITY_DATA, i));
    SetFloats(record.normal, columns.Vector(CHANNEL_NORMAL_DATA, i));
    SetFloats(record.texture, columns.Vector(CHANNEL_TEXTURE_DATA, i));
    record.neighbors = columns.Integer(CHANNEL_NEIGHBORS_DATA, i);
    record.infobit = static_cast<std::uint16_t>(columns.Integer(CHANNEL_INFOBIT_DATA, i));
    record.isolation = static_cast<float>(columns.Real(CHANNEL_ISOLATION_DATA, i));
    record.viscosity = static_cast<float>(columns.Real(CHANNEL_VISCOSITY_DATA, i));
    record.density = static_cast<float>(columns.Real(CHANNEL_DENSITY_DATA, i));
    const double p = columns.Real(CHANNEL_PRESSURE_DATA, i);
    const double t = columns.Real(CHANNEL_TEMPERATURE_DATA, i);
    record.pressure = static_cast<float>(p);
    record.temperature = static_cast<float>(t);
    record.age = static_cast<float>(HostTime(buffers.ages[i]).Get());
    record.mass = static_cast<float>(buffers.masses[i]);
    record.id = id;
    speed.Add(Length(velocity));
    pressure.Add(p);
    temperature.Add(t);
  }
  speed.Store(file->speed);
  pressure.Store(file->pressure);
  temperature.Store(file->temperature);
  return Finish(std::move(file), &buffers.records);
}

std::string MissingImporterFrame(const HostNode& group, std::int64_t frame) {
  const std::string name = group.GetName();
  const std::unique_ptr<IdList> importers = CollectObjectsOfType(kParticleImporterId, 1);
  if (!importers) return {};
  for (IdListNode* node = importers->first.get(); node != nullptr; node = node->next.get()) {
    const HostNode importer = ObjectAt(*node);
    const HostContainer bc = importer.Container();
    if (importer.GetName() != name || bc.GetText(PI_FILE).empty()) continue;
    // Outside its range the importer shows nothing on purpose: that frame is written empty.
    const bool shown =
        bc.GetBool(PI_FREEZE) ||
        MapSequenceFrameOrNone(bc.GetInt32(PI_FIRST_FRAME), bc.GetInt32(PI_LAST_FRAME),
                               bc.GetInt32(PI_FRAME_OFFSET), bc.GetBool(PI_REVERSE),
                               bc.GetBool(PI_HOLD_LAST), static_cast<std::int32_t>(frame))
            .has_value();
    if (shown && bc.GetText(PI_LOADED_FILE).empty()) {
      return "the particle importer " + name + " has no frame " + std::to_string(frame);
    }
  }
  return {};
}

}  // namespace hyxel
