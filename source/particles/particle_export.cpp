#include "source/particles/particle_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "plugin/host_particles.h"
#include "plugin/scene_copy.h"
#include "source/particles/transfer_channels.h"

namespace hyxel {

namespace {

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
  void Store(float (&triple)[3], double factor = 1.0) const {
    if (count_ == 0) {
      triple[0] = triple[1] = triple[2] = 0.0f;
      return;
    }
    triple[0] = static_cast<float>(minimum_ * factor);
    triple[1] = static_cast<float>(maximum_ * factor);
    triple[2] = static_cast<float>(sum_ / static_cast<double>(count_) * factor);
  }

 private:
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
std::unique_ptr<BinParticleFile> PrepareFile(const std::string& path,
                                             const ParticleHeaderValues& header,
                                             std::int32_t frame) {
  auto file = OpenBinParticleFile(path, true);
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
  file->frame = frame;
  // A header rate below 1 has no elapsed time.
  file->elapsedTime =
      header.fps >= 1 ? static_cast<float>(frame) / static_cast<float>(header.fps) : 0.0f;
  return file;
}

std::string Finish(std::unique_ptr<BinParticleFile> file) {
  file->particleCount = static_cast<std::int32_t>(file->particles.size());
  const bool written = WriteBinParticleFile(file.get()) == 1;
  std::string error =
      written ? std::string() : (file->error.empty() ? "write failed" : file->error);
  FreeBinParticleFile(std::move(file));
  return error;
}

// The index of a data channel: the name with its type suffix first ("force(Vector)"), then
// the plain name the importer registers ("force").
std::int32_t ExportChannel(const HostParticleSystem& system, const DataChannel& channel) {
  const char* suffix = channel.dataType == HX_VALUE_VECTOR  ? "(Vector)"
                       : channel.dataType == HX_VALUE_INT32 ? "(Integer)"
                                                            : "(Real)";
  const std::int32_t suffixed = FindDataChannel(system, std::string(channel.name) + suffix);
  return suffixed >= 0 ? suffixed : FindDataChannel(system, channel.name);
}

HxVector VectorValue(const HostParticleSystem& system, std::int32_t id, std::int32_t index) {
  HxVector value{0, 0, 0};
  if (index >= 0 && !system.GetChannelValue(id, index, &value, HX_CHANNEL_VALUE_VECTOR)) {
    value = {0, 0, 0};
  }
  return value;
}

std::int32_t IntegerValue(const HostParticleSystem& system, std::int32_t id, std::int32_t index) {
  std::int32_t value = 0;
  if (index >= 0 && !system.GetChannelValue(id, index, &value, HX_CHANNEL_VALUE_INT32)) value = 0;
  return value;
}

double RealValue(const HostParticleSystem& system, std::int32_t id, std::int32_t index) {
  double value = 0.0;
  if (index >= 0 && !system.GetChannelValue(id, index, &value, HX_CHANNEL_VALUE_REAL)) value = 0.0;
  return value;
}

std::vector<std::int32_t> AliveParticles(const HostParticleSystem& system, const HostNode& group) {
  std::vector<std::int32_t> alive;
  for (std::int32_t id : system.GroupParticles(group)) {
    if (system.Alive(id)) alive.push_back(id);
  }
  return alive;
}

}  // namespace

std::string WriteEmitterFrame(const HostNode& emitter, const ParticleHeaderValues& header,
                              std::int32_t frame, const std::string& path) {
  auto file = PrepareFile(path, header, frame);
  if (!file) return "cannot be created";
  // An emitter without a particle tag has no particles: the frame is written empty.
  const HostNode tag = emitter.GetTag(HX_TYPE_TAG_PARTICLE);
  const std::int32_t n = tag ? EmitterParticleCount(emitter) : 0;
  Statistics speed;
  constexpr std::int32_t kExported = HX_EMITTER_PARTICLE_VISIBLE | HX_EMITTER_PARTICLE_ALIVE;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto particle = EmitterParticle(tag, i);
    if (!particle || (particle->bits & kExported) != kExported) continue;
    speed.Add(static_cast<float>(Length(particle->velocity)));
    BinParticle record;
    SetFloats(record.position, particle->position, kToFile);
    SetFloats(record.velocity, particle->velocity, kToFile);
    record.age = static_cast<float>(particle->time);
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
                            std::int32_t frame, const std::string& path) {
  HostParticleSystem system = HostParticleSystem::Of(document);
  if (!system) return "the document has no particle system";
  const std::int32_t fps = document.GetFps();

  // Positions one frame on, by particle id (the next frame may hold other particles).
  std::unordered_map<std::int32_t, HxVector> next;
  if (velocityFromMotion && fps > 0) {
    const HostTime now = document.GetTime();
    document.SetTime(HostTime::FromFrame(frame + 1, fps));
    document.ExecutePasses();
    for (std::int32_t id : AliveParticles(system, group)) next[id] = system.Position(id);
    document.SetTime(now);
    document.ExecutePasses();
  }

  auto file = PrepareFile(path, header, frame);
  if (!file) return "cannot be created";
  std::array<std::int32_t, kTransferChannelCount> channel{};
  for (std::size_t c = 0; c < kDataChannels.size(); ++c) {
    channel[c] = ExportChannel(system, kDataChannels[c]);
  }
  Statistics speed, pressure, temperature;
  for (std::int32_t id : AliveParticles(system, group)) {
    const HostVector position = system.Position(id);
    HostVector velocity = system.Velocity(id);
    if (velocityFromMotion) {
      auto it = next.find(id);
      velocity =
          it == next.end() ? HostVector() : (HostVector(it->second) - position) * (fps * kToFile);
    }
    BinParticle record;
    SetFloats(record.position, position, kToFile);
    SetFloats(record.velocity, velocity);
    SetFloats(record.force, VectorValue(system, id, channel[CHANNEL_FORCE_DATA]));
    SetFloats(record.vorticity, VectorValue(system, id, channel[CHANNEL_VORTICITY_DATA]));
    SetFloats(record.normal, VectorValue(system, id, channel[CHANNEL_NORMAL_DATA]));
    SetFloats(record.texture, VectorValue(system, id, channel[CHANNEL_TEXTURE_DATA]));
    record.neighbors = IntegerValue(system, id, channel[CHANNEL_NEIGHBORS_DATA]);
    record.infobit =
        static_cast<std::uint16_t>(IntegerValue(system, id, channel[CHANNEL_INFOBIT_DATA]));
    record.isolation = static_cast<float>(RealValue(system, id, channel[CHANNEL_ISOLATION_DATA]));
    record.viscosity = static_cast<float>(RealValue(system, id, channel[CHANNEL_VISCOSITY_DATA]));
    record.density = static_cast<float>(RealValue(system, id, channel[CHANNEL_DENSITY_DATA]));
    const double p = RealValue(system, id, channel[CHANNEL_PRESSURE_DATA]);
    const double t = RealValue(system, id, channel[CHANNEL_TEMPERATURE_DATA]);
    record.pressure = static_cast<float>(p);
    record.temperature = static_cast<float>(t);
    record.age = static_cast<float>(system.Age(id).Get());
    record.mass = static_cast<float>(system.Mass(id));
    record.id = channel[CHANNEL_ID_DATA] >= 0 ? IntegerValue(system, id, channel[CHANNEL_ID_DATA])
                                              : static_cast<std::int64_t>(id);
    speed.Add(Length(velocity));
    pressure.Add(p);
    temperature.Add(t);
    file->particles.push_back(record);
  }
  speed.Store(file->speed);
  pressure.Store(file->pressure);
  temperature.Store(file->temperature);
  return Finish(std::move(file));
}

}  // namespace hyxel
