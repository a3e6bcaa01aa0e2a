#pragma once
// Looking at the first word of a file, and naming such words in messages.

#include <cstdint>
#include <string>

namespace hyxel {

// True when the file opens and its first four bytes, little-endian, are `magic`.
// Unreadable or shorter files give false.
bool FileStartsWithMagic(const std::string& path, std::uint32_t magic);

// A 32-bit word as "0x00FABADA", for naming magics in messages.
std::string HexWord(std::uint32_t value);

}  // namespace hyxel
