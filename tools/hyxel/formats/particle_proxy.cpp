// The particle proxy format for `hyxel info`, `dump` and `check`. It has no magic, so it
// is known by its "pxy" extension.

#include <cstdio>
#include <string>

#include "formats/particles/proxy_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

class ParticleProxyFormat : public FileFormat {
 public:
  std::string_view name() const override { return "particle proxy"; }
  bool MatchesMagic(std::span<const std::byte>) const override { return false; }
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".pxy", false);
  }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_PARTICLE_PXY; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    auto handle = ReadParticleFrameFor(path, SEQ_PARTICLE_PXY, options, result);
    if (handle == nullptr) return result;
    const ProxyParticleFile& f = static_cast<const ProxyParticleReader&>(*handle).record();
    Json& d = result.document;
    d["version"] = FloatJson(f.version);
    d["particleCount"] = f.particleCount;
    if (f.loadedCount == 0) {
      // A file without magic that loads nothing: the version read shows what it was taken for.
      char version[32];
      std::snprintf(version, sizeof version, "%g", static_cast<double>(f.version));
      result.checkNote = std::string("version ") + version + ", no particles";
    }
    AddHandleView(*handle, options, d);
    if (options.records) {
      Json particles = Json::array();
      const std::size_t shown = ShownRecords(options, f.particles.size());
      for (std::size_t i = 0; i < shown; ++i) {
        const ProxyParticle& p = f.particles[i];
        particles.push_back({{"id", p.id},
                             {"position", FloatsJson(p.position)},
                             {"velocity", FloatsJson(p.velocity)}});
      }
      d["particles"] = std::move(particles);
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(ParticleProxyFormat);

}  // namespace hyxel::tool
