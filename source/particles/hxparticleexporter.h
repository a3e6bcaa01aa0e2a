#pragma once
// The particle exporter command: writes emitter or particle group frames as particle BIN files.

#include "plugin/command_data.h"

namespace hyxel {

class HXParticleExporter : public CommandData {
 public:
  HXParticleExporter() = default;
};

}  // namespace hyxel
