/*
 * Recognises a particle file by its leading magic bytes, not by its extension.
 */
#include "plugin/particle_probe.h"

#include "plugin/file_probe.h"

namespace hyxel {

bool IsParticleBinFile(const std::string& path) {
  return FileStartsWithMagic(path, kParticleBinMagic);
}

}  // namespace hyxel
