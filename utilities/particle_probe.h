#pragma once
// The particle BIN magic and the probe that tells a BIN frame file by it.

#include <cstdint>
#include <string>

namespace hyxel {

// The first four bytes of a particle BIN frame file, little-endian.
inline constexpr std::uint32_t kBinParticleMagic = 0x00FABADAu;

// True when the file opens and its first four bytes, little-endian, are the particle BIN
// magic. Unreadable or shorter files give false.
bool IsParticleBinFile(const std::string& path);

}  // namespace hyxel
