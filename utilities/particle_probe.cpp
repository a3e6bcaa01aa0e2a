// Telling a particle BIN frame file by its magic.

#include "utilities/particle_probe.h"

#include "utilities/file_probe.h"

namespace hyxel {

bool IsParticleBinFile(const std::string& path) {
  return FileStartsWithMagic(path, kBinParticleMagic);
}

}  // namespace hyxel
