#include "plugin/particle_probe.h"

#include <cstdint>
#include <cstdio>

#include "plugin/binary_reader.h"
#include "plugin/file_handle.h"

namespace hyxel {

bool IsParticleBinFile(const std::string& path) {
  FileHandle file = OpenFile(path, "rb");
  if (!file) return false;
  std::byte magic[4];
  if (std::fread(magic, 1, sizeof(magic), file.get()) != sizeof(magic)) return false;
  return LoadLittleEndian<std::uint32_t>(magic) == kParticleBinMagic;
}

}  // namespace hyxel
