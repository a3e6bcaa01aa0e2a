// Opening a particle frame by type, and the free functions over the particle handle.

#include "formats/particles/particle_file.h"

#include <algorithm>

#include "formats/particles/bin_particle_reader.h"
#include "formats/particles/hxc_particle_reader.h"
#include "formats/particles/proxy_particle_reader.h"

namespace hyxel {

namespace {

// Indexed by property code minus one, so the order must follow ParticleProperty: code 6 reads
// entry 5, "neighbor". The name "texture" stands twice because codes 4 and 5 are two components of
// one channel.
constexpr std::string_view kPropertyChannels[] = {
    "velocity",  "normal",    "force",   "texture",  "texture", "neighbor",    "age",
    "isolation", "viscosity", "density", "pressure", "mass",    "temperature", "vorticity",
};

bool InRange(const ParticleFile* handle, std::int32_t index) {
  // The bound is the loaded count, which a load percentage can make smaller than the file's count.
  // Ruling out negatives here lets callers cast the index to size_t.
  return handle != nullptr && index >= 0 && index < handle->LoadedCount();
}

// Wraps a format's opened record in its reader, or answers null when it did not open.
template <typename Reader, typename Record>
std::unique_ptr<ParticleFile> Wrap(std::unique_ptr<Record> record) {
  if (record == nullptr) return nullptr;
  return std::make_unique<Reader>(std::move(record));
}

}  // namespace

void ParticleFile::Ids(std::span<std::int64_t> out) const {
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size. Entries beyond the loaded count are left as they were.
  const std::size_t n = std::min(out.size(), static_cast<std::size_t>(std::max(LoadedCount(), 0)));
  // This default only widens the 32-bit Id, so a format with wider ids has to override it, as the
  // HXC reader does.
  for (std::size_t i = 0; i < n; ++i) out[i] = Id(i);
}

std::string_view ParticlePropertyChannel(std::int32_t code) {
  // Codes start at 1, so 0 must be turned away as well, or the index would become -1.
  if (code < 1 || code > kParticlePropertyCount) return {};
  return kPropertyChannels[code - 1];
}

std::unique_ptr<ParticleFile> OpenParticleFile(const std::string& path, bool forWriting,
                                               std::int32_t type) {
  switch (type) {
    case SEQ_PARTICLE_BIN:
      return Wrap<BinParticleReader>(OpenBinParticleFile(path, forWriting));
    case SEQ_PARTICLE_PXY:
      return Wrap<ProxyParticleReader>(OpenProxyParticleFile(path, forWriting));
    case SEQ_PARTICLE_HXC:
      return Wrap<HxcParticleReader>(OpenHxcParticleFile(path, forWriting));
    default:
      return nullptr;
  }
}

int ReadParticleFrame(ParticleFile* handle, float loadPercent) {
  // Here 1 means success, so a null handle counts as a read that had nothing to do.
  return handle == nullptr ? 1 : handle->Read(loadPercent);
}

int CloseParticleFile(ParticleFile* handle) {
  // Here 1 is the null-handle answer and 0 the normal one, the reverse of how ReadParticleFrame
  // uses 1 and 0.
  if (handle == nullptr) return 1;
  handle->Close();
  return 0;
}

void FreeParticleFile(std::unique_ptr<ParticleFile> handle) {
  handle.reset();  // each reader frees its record
}

std::int32_t LoadedParticleCount(const ParticleFile* handle) {
  return handle == nullptr ? 0 : handle->LoadedCount();
}

std::int32_t FileParticleCount(const ParticleFile* handle) {
  return handle == nullptr ? 0 : handle->FileCount();
}

std::int32_t ParticleId(const ParticleFile* handle, std::int32_t index) {
  return InRange(handle, index) ? handle->Id(static_cast<std::size_t>(index)) : -1;
}

void ParticlePosition(const ParticleFile* handle, std::int32_t index, float out[3]) {
  // The origin is set first because a reader may write nothing, as with an HXC frame that has no
  // "position" channel.
  out[0] = out[1] = out[2] = 0.0f;
  if (InRange(handle, index)) handle->Position(static_cast<std::size_t>(index), out);
}

float ParticlePropertyValue(const ParticleFile* handle, std::int32_t index, std::int32_t code) {
  if (!InRange(handle, index) || code < 1 || code > kParticlePropertyCount) return 0.0f;
  return handle->Property(static_cast<std::size_t>(index), code);
}

const std::string& ParticleFileError(const ParticleFile* handle) {
  // The empty string is static so that the returned reference outlives the call.
  static const std::string kNone;
  return handle == nullptr ? kNone : handle->Error();
}

}  // namespace hyxel
