#include "plugin/particle_probe.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "plugin/binary_reader.h"

namespace hyxel {

bool IsParticleBinFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return false;
  std::byte magic[4];
  if (std::fread(magic, 1, sizeof(magic), file.get()) != sizeof(magic)) return false;
  return LoadLittleEndian<std::uint32_t>(magic) == kParticleBinMagic;
}

}  // namespace hyxel
