// The particle proxy format for `hyxel info`, `dump` and `check`. It has no magic, so it
// is known by its "pxy" extension.

#include <cstdio>
#include <string>

#include "formats/particles/proxy_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "tools/hyxel/record_writer.h"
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
    std::shared_ptr<const ParticleFile> handle =
        ReadParticleFrameFor(path, SEQ_PARTICLE_PXY, options, result);
    if (handle == nullptr) return result;
    result.source = handle;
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
    AddHandleView(*handle, options, result);
    if (options.records) {
      result.AddStream("particles", ShownRecords(options, f.particles.size()),
                       [&f](std::size_t i, RecordWriter& w) {
                         const ProxyParticle& p = f.particles[i];
                         w.Int("id", p.id);
                         w.Floats("position", p.position);
                         w.Floats("velocity", p.velocity);
                       });
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(ParticleProxyFormat);

}  // namespace hyxel::tool
