#include "utilities/particle_probe.h"

#include "utilities/file_probe.h"

namespace hyxel {

bool IsParticleBinFile(const std::string& path) {
  return FileStartsWithMagic(path, kParticleBinMagic);
}

}  // namespace hyxel
