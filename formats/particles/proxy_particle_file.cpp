// Opening and reading particle proxy frames.

#include "formats/particles/proxy_particle_file.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "formats/frame_file.h"
#include "formats/particles/fixed_records.h"
#include "utilities/binary_reader.h"
#include "utilities/spare_arrays.h"

namespace hyxel {

namespace {

ProxyParticle DecodeRecord(const std::byte* r, bool wideId) {
  ProxyParticle p;
  // A narrow id is sign-extended into the wide field, so a stored -1 stays -1.
  p.id = wideId ? LoadLittleEndian<std::int64_t>(r) : LoadLittleEndian<std::int32_t>(r);
  // The id comes first, then 12 bytes of position and 12 of velocity. With a 4-byte id the vectors
  // start at bytes 4 and 16, with an 8-byte id at 8 and 20.
  const std::byte* vectors = r + (wideId ? 8 : 4);
  for (int i = 0; i < 3; ++i) {
    p.position[i] = LoadLittleEndian<float>(vectors + 4 * i);
    p.velocity[i] = LoadLittleEndian<float>(vectors + 12 + 4 * i);
  }
  return p;
}

// A proxy file has no magic: a version that is no plausible number is how other bytes show.
bool IsProxyVersion(float version) {
  // Zero, negative numbers, infinities and NaN are all turned away, along with anything above the
  // newest version.
  return std::isfinite(version) && version > 0.0f && version <= kNewestProxyVersion;
}

bool ReadParticles(BinaryReader& reader, ProxyParticleFile& f, float percentage) {
  if (!reader.Read(f.version, "the version")) return false;
  if (!IsProxyVersion(f.version)) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f.version));
    return reader.Fail(std::string("version ") + text + " is not a proxy version");
  }
  // Taken before the count is read, so it marks where the count field begins rather than the first
  // record.
  const std::uint64_t countOffset = reader.offset();
  if (!reader.Read(f.particleCount, "the particle count")) return false;
  // This is a success: the loaded count stays at the 0 set before the read, while the particle
  // count keeps what the file states.
  if (f.version < 2.0f) return true;  // such files carry no particles
  // The id width chosen here must agree with the record size that ProxyParticleRecordSize gives
  // for the same version, or the decoder would read the fields at wrong offsets.
  const bool wideId = f.version >= 3.0f;
  if (!ReadFixedRecords(reader, f.particleCount, countOffset, ProxyParticleRecordSize(f.version), 0,
                        percentage, f.particles,
                        [wideId](const std::byte* r) { return DecodeRecord(r, wideId); })) {
    return false;
  }
  // Set only once all records are read, and from the particles kept, so after a failure it is
  // still 0.
  f.loadedCount = static_cast<std::int32_t>(f.particles.size());
  return true;
}

}  // namespace

std::unique_ptr<ProxyParticleFile> OpenProxyParticleFile(const std::string& path, bool forWriting) {
  if (forWriting) return nullptr;
  return OpenFrameFile<ProxyParticleFile>(path);
}

int ReadProxyParticleFrame(ProxyParticleFile* record, float loadPercent) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, kRecordReadBufferBytes,
      [record] {
        record->particles.clear();  // the storage serves this read
        record->loadedCount = 0;
      },
      [record, loadPercent](BinaryReader& reader) {
        return ReadParticles(reader, *record, loadPercent);
      });
}

void CloseProxyParticleFile(ProxyParticleFile* record) {
  // Only the file handle is dropped; particles, counts and path stay in the record.
  if (record != nullptr) record->file.reset();
}

void FreeProxyParticleFile(std::unique_ptr<ProxyParticleFile> record) {
  // The array has to be handed on before the reset below, which destroys the record that owns it.
  if (record != nullptr) SpareArrays<decltype(record->particles)>::Keep(record->particles);
  record.reset();
}

}  // namespace hyxel
