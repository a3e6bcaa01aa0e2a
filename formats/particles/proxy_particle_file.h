#pragma once
// The particle proxy frame file: an 8-byte header (version as a float, particle count)
// and one record per particle with id, position and velocity. Read only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "utilities/file_handle.h"

namespace hyxel {

// The versions a proxy file may carry: above 0, at most this.
inline constexpr float kNewestProxyVersion = 100.0f;

// Record bytes: 64-bit ids from version 3.0, 32-bit ids before.
constexpr std::size_t ProxyParticleRecordSize(float version) {
  return version >= 3.0f ? 32 : 28;
}

struct ProxyParticle {
  std::int64_t id = 0;  // 32-bit ids of older files are sign-extended
  float position[3] = {};
  float velocity[3] = {};
};

struct ProxyParticleFile {
  std::string path;
  FileHandle file;  // null once closed
  float version = 0.0f;
  std::int32_t particleCount = 0;
  std::vector<ProxyParticle> particles;
  std::int32_t loadedCount = 0;
  std::string error;  // why the last read failed
};

// Opens `path` for reading. The format has no writer, so opening for writing (which would
// truncate the file) answers null, as does a file that does not open.
std::unique_ptr<ProxyParticleFile> OpenProxyParticleFile(const std::string& path, bool forWriting);
// Reads the header and the particles that `loadPercent` keeps. Files older than version
// 2.0 hold no particles and read successfully as empty. 0 with `error` set on a version that
// is not a finite number above 0 and at most kNewestProxyVersion, or on a truncated or
// inconsistent file.
int ReadProxyParticleFrame(ProxyParticleFile* record, float loadPercent);
void CloseProxyParticleFile(ProxyParticleFile* record);
void FreeProxyParticleFile(std::unique_ptr<ProxyParticleFile> record);

}  // namespace hyxel
