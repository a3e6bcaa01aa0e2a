// The particle BIN format for `hyxel info`, `dump` and `check`.

#include "formats/particles/bin_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Turns one particle into an object whose keys print in the order written here. FloatJson and
// FloatsJson format the floating-point fields, while `neighbors`, `infobit` and `id` go in as they
// are.
Json ParticleJson(const BinParticle& p) {
  return {{"position", FloatsJson(p.position)},
          {"velocity", FloatsJson(p.velocity)},
          {"force", FloatsJson(p.force)},
          {"vorticity", FloatsJson(p.vorticity)},
          {"normal", FloatsJson(p.normal)},
          {"neighbors", p.neighbors},
          {"texture", FloatsJson(p.texture)},
          {"infobit", p.infobit},
          {"age", FloatJson(p.age)},
          {"isolation", FloatJson(p.isolation)},
          {"viscosity", FloatJson(p.viscosity)},
          {"density", FloatJson(p.density)},
          {"pressure", FloatJson(p.pressure)},
          {"mass", FloatJson(p.mass)},
          {"temperature", FloatJson(p.temperature)},
          {"id", p.id}};
}

class ParticleBinFormat : public FileFormat {
 public:
  std::string_view name() const override { return "particle BIN"; }
  bool MatchesMagic(std::span<const std::byte> head) const override {
    return StartsWithMagic(head, kBinParticleMagic);
  }
  // Mesh BIN files share this extension, but their format refuses every extension. A ".bin" file
  // whose magic is unknown can therefore be read as particles without a conflict between the two.
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".bin", false);
  }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_PARTICLE_BIN; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    auto handle = ReadParticleFrameFor(path, SEQ_PARTICLE_BIN, options, result);
    if (handle == nullptr) return result;
    // The cast is not checked at run time. It relies on SEQ_PARTICLE_BIN having been passed to the
    // read above, and `f` refers to the record of `handle`, which must stay alive until the
    // document is filled.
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
      // JSON output keeps the bare array in the stored order, while text output gets labels.
      // Values of 0, 4 and 1.5 give [0, 4, 1.5] in JSON and min 0, max 4, mean 1.5 for people.
      if (!options.forPeople) return FloatsJson(v);
      return Json{{"min", FloatJson(v[0])}, {"max", FloatJson(v[1])}, {"mean", FloatJson(v[2])}};
    };
    d["pressure"] = statistics(f.pressure);
    d["speed"] = statistics(f.speed);
    d["temperature"] = statistics(f.temperature);
    d["emitterPosition"] = FloatsJson(f.emitterPosition);
    d["emitterRotation"] = FloatsJson(f.emitterRotation);
    d["emitterScale"] = FloatsJson(f.emitterScale);
    // Adds "loadedCount" after the header fields. It tells how many particles the read took in,
    // whereas "particleCount" is what the header states, so the two can differ when a percentage
    // is given.
    AddHandleView(*handle, options, d);
    if (options.records) {
      Json particles = Json::array();
      // Counts the records in memory, not the header's `particleCount`, so the loop stays inside
      // `f.particles` after a partial load.
      const std::size_t shown = ShownRecords(options, f.particles.size());
      for (std::size_t i = 0; i < shown; ++i) particles.push_back(ParticleJson(f.particles[i]));
      d["particles"] = std::move(particles);
    }
    return result;
  }
};

}  // namespace

// The macro pastes the type name into a variable name, so it needs a plain identifier without a
// namespace prefix.
HYXEL_REGISTER_FORMAT(ParticleBinFormat);

}  // namespace hyxel::tool
