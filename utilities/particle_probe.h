#pragma once

#include <string>

namespace hyxel {

inline constexpr unsigned kParticleBinMagic = 0x00FABADAu;

// True when the file opens and its first four bytes, little-endian, are the particle BIN
// magic. Unreadable or shorter files give false.
bool IsParticleBinFile(const std::string& path);

}  // namespace hyxel
