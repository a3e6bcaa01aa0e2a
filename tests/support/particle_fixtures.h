#pragma once
// Test-only writers for the particle proxy and HXC layouts (the formats have no writer of
// their own), and small helpers to build particle fixtures in code.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/proxy_particle_file.h"

namespace hyxel::testing {

using Bytes = std::vector<std::uint8_t>;

// The raw little-endian bytes of a list of values (a channel's data, a vector).
template <typename T>
Bytes ValueBytes(std::initializer_list<T> values) {
  Bytes bytes(values.size() * sizeof(T));
  std::size_t at = 0;
  for (const T& value : values) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));  // test hosts are little-endian
    at += sizeof(T);
  }
  return bytes;
}

// A BIN particle whose fields are all different and derived from `id`.
BinParticle MakeBinParticle(std::int64_t id);

// Writes a BIN frame through WriteBinParticleFile; throws when the write fails.
void WriteBinFrame(const std::string& path, std::int16_t version,
                   const std::vector<BinParticle>& particles);

// A proxy file of `version` holding `particles`; the header count is particles.size()
// unless `count` is given.
Bytes ProxyFileBytes(float version, const std::vector<ProxyParticle>& particles,
                     std::optional<std::int32_t> count = std::nullopt);

struct HxcFixtureChannel {
  std::string name;
  std::uint32_t type = 0;
  Bytes values;  // particleCount values, compressed into the block
  // Replaces the compressed block (packedSize follows its size), for damaged blocks.
  std::optional<Bytes> block;
  // Replaces the stored name length (the name is written with its terminator otherwise).
  std::optional<std::uint32_t> nameLength;
};

inline HxcFixtureChannel Channel(std::string name, std::uint32_t type, Bytes values) {
  HxcFixtureChannel channel;
  channel.name = std::move(name);
  channel.type = type;
  channel.values = std::move(values);
  return channel;
}

// A zlib stream of `data` at the default settings.
Bytes Deflate(const Bytes& data);

// An HXC file: header, one descriptor per channel (element size from the type, 1 byte
// for unknown types), then the blocks.
Bytes HxcFileBytes(std::uint32_t version, std::int32_t particleCount,
                   const std::vector<HxcFixtureChannel>& channels);

}  // namespace hyxel::testing
