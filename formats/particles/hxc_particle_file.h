#pragma once
// The HXC channel cache frame file: a 40-byte header, one descriptor per named, typed
// channel ("position" as float3, "id" as uint64, ...), then one zlib stream per channel
// holding one value per particle. Read only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/file_handle.h"

namespace hyxel {

inline constexpr std::uint32_t kHxcMagic = 0x70FABADAu;
inline constexpr std::uint32_t kHxcOldestVersion = 3;
// Compressed input is read and inflated in steps of at most this many bytes.
inline constexpr std::size_t kHxcInflateStep = std::size_t{1} << 20;

struct HxcChannel {
  std::uint32_t nameLength = 0;  // stored name bytes, terminator included
  std::string name;              // up to the first zero byte
  std::uint32_t type = 0;        // ChannelType code, 1 to 11
  std::uint64_t reservedSize = 0;
  std::uint64_t packedSize = 0;                           // bytes of the zlib block
  std::array<std::vector<std::byte>, 3> values;           // kept, not interpreted
  std::array<std::vector<std::byte>, 2> componentValues;  // kept, not interpreted
  std::vector<std::byte> data;  // the loaded particles' values, elementSize bytes each
  std::uint64_t dataSize = 0;   // data.size() after a read
  std::uint32_t elementSize = 0;

  // The value of loaded particle `index`; the caller keeps index below loadedCount.
  const std::byte* Element(std::size_t index) const { return data.data() + index * elementSize; }
};

struct HxcParticleFile {
  std::string path;
  FileHandle file;  // null once closed
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  std::int32_t particleCount = 0;
  std::uint32_t channelCount = 0;
  float headerVector1[3] = {};
  float headerVector2[3] = {};
  std::vector<HxcChannel> channels;
  std::int32_t loadedCount = 0;
  std::string error;  // why the last read failed
};

// Opens `path` for reading. The format has no writer, so opening for writing (which would
// truncate the file) answers null, as does a file that does not open.
std::unique_ptr<HxcParticleFile> OpenHxcParticleFile(const std::string& path, bool forWriting);
// Reads the header, the descriptors and the values of the particles that `loadPercent`
// keeps (chosen by the "id" channel; none without one). 0 with `error` set on a wrong
// magic, an old version, an unknown type code, a truncated file or a block that does not
// inflate to exactly its channel's values.
int ReadHxcParticleFrame(HxcParticleFile* record, float loadPercent);
void CloseHxcParticleFile(HxcParticleFile* record);
void FreeHxcParticleFile(std::unique_ptr<HxcParticleFile> record);

// The first channel named exactly `name`, or null.
const HxcChannel* FindHxcChannel(const HxcParticleFile* record, std::string_view name);
// The named channel's value of loaded particle `index` as a float (vectors as their
// squared length); 0 without such a channel or loaded value.
float HxcChannelValue(const HxcParticleFile* record, std::string_view name, std::int32_t index);

}  // namespace hyxel
