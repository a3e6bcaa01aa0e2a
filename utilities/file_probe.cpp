// Reading and naming the first word of a file.

#include "utilities/file_probe.h"

#include <cstdio>

#include "utilities/binary_reader.h"
#include "utilities/file_handle.h"

namespace hyxel {

// Compares the first four bytes of a file with a magic number and formats such words for messages.
bool FileStartsWithMagic(const std::string& path, std::uint32_t magic) {
  const FileHandle file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  std::byte head[4];
  if (std::fread(head, 1, sizeof(head), file.get()) != sizeof(head)) return false;
  // The lowest byte comes first: DA BA FA 00 loads as 0x00FABADA.
  return LoadLittleEndian<std::uint32_t>(head) == magic;
}

std::string HexWord(std::uint32_t value) {
  // Prefix, eight digits and terminator need 11 bytes.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace hyxel
