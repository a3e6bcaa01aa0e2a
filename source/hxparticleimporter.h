#pragma once
// The particle importer: a generator that streams a particle sequence into the scene's particle
// system.

#include "plugin/node_data.h"

namespace hyxel {

class HXParticleImporter : public ObjectData {
 public:
  HXParticleImporter() = default;
};

}  // namespace hyxel
