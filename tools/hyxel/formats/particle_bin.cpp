// The particle BIN format for `hyxel info`, `dump` and `check`.

#include <algorithm>
#include <filesystem>

#include "formats/particles/bin_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "tools/hyxel/record_writer.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Shows a particle frame as a JSON header and, when records are asked for, a list of particles
// printed one at a time. Inspect reads the frame, stores its handle in result.source so that the
// list can still reach the particles after the return, and fills the document in the order it is
// shown. It also compares the file's size with the end computed from the header. WriteParticle
// runs later, once per shown particle, and the order of its calls is the order of the fields.
void WriteParticle(const BinParticle& p, RecordWriter& w) {
  w.Floats("position", p.position);
  w.Floats("velocity", p.velocity);
  w.Floats("force", p.force);
  w.Floats("vorticity", p.vorticity);
  w.Floats("normal", p.normal);
  w.Int("neighbors", p.neighbors);
  w.Floats("texture", p.texture);
  w.Int("infobit", p.infobit);
  w.Float("age", p.age);
  w.Float("isolation", p.isolation);
  w.Float("viscosity", p.viscosity);
  w.Float("density", p.density);
  w.Float("pressure", p.pressure);
  w.Float("mass", p.mass);
  w.Float("temperature", p.temperature);
  w.Int("id", p.id);
}

class ParticleBinFormat : public FileFormat {
 public:
  std::string_view name() const override { return "particle BIN"; }
  bool MatchesMagic(std::span<const std::byte> head) const override {
    return StartsWithMagic(head, kBinParticleMagic);
  }
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".bin", false);
  }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_PARTICLE_BIN; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    std::shared_ptr<const ParticleFile> handle =
        ReadParticleFrameFor(path, SEQ_PARTICLE_BIN, options, result);
    if (handle == nullptr) return result;
    result.source = handle;
    // The cast is unchecked and relies on the frame having been requested as SEQ_PARTICLE_BIN.
    const BinParticleFile& f = static_cast<const BinParticleReader&>(*handle).record();
    Json& d = result.document;
    d["magic"] = MagicJson(f.magic);
    d["name"] = f.name;
    d["version"] = f.version;
    d["scale"] = FloatJson(f.scale);
    d["fluidType"] = f.fluidType;
    d["elapsedTime"] = FloatJson(f.elapsedTime);
    d["frame"] = f.frame;
    d["fps"] = f.fps;
    d["particleCount"] = f.particleCount;
    d["radius"] = FloatJson(f.radius);
    // The header's statistics over the frame's particles: minimum, maximum, mean.
    const auto statistics = [&options](const float(&v)[3]) {
      // The values 1, 9, 4 become the array [1, 9, 4] in JSON, and min 1, max 9, mean 4 in text
      // for people.
      if (!options.forPeople) return FloatsJson(v);
      return Json{{"min", FloatJson(v[0])}, {"max", FloatJson(v[1])}, {"mean", FloatJson(v[2])}};
    };
    d["pressure"] = statistics(f.pressure);
    d["speed"] = statistics(f.speed);
    d["temperature"] = statistics(f.temperature);
    d["emitterPosition"] = FloatsJson(f.emitterPosition);
    d["emitterRotation"] = FloatsJson(f.emitterRotation);
    d["emitterScale"] = FloatsJson(f.emitterScale);
    // Bytes past the tail read as nothing; other writers may pad, so it is only a warning.
    const std::uint64_t end =
        kBinParticleHeaderSize +
        std::uint64_t(std::max(f.particleCount, 0)) * BinParticleRecordSize(f.version) +
        BinParticleTailSize(f.version);
    // The end above is computed in 64 bits, with a negative particle count taken as zero, so it
    // cannot turn into a huge unsigned number. This form of file_size reports failure through the
    // code instead of throwing.
    std::error_code failure;
    const std::uint64_t size = std::filesystem::file_size(path, failure);
    // The comparison also keeps the unsigned subtraction from wrapping. A size of 1050 against an
    // end of 1000 gives a warning of 50 bytes at byte 1000; a shorter file gets no note here.
    if (!failure && size > end) {
      result.checkNote = "warning: " + std::to_string(size - end) +
                         " bytes after the end of the frame at byte " + std::to_string(end);
    }
    AddHandleView(*handle, options, result);
    if (options.records) {
      // Counts the loaded particles, which a load percentage below 100 can make fewer than the
      // header's particleCount; the size check above needs the header's count instead.
      result.AddStream("particles", ShownRecords(options, f.particles.size()),
                       [&f](std::size_t i, RecordWriter& w) { WriteParticle(f.particles[i], w); });
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(ParticleBinFormat);

}  // namespace hyxel::tool
