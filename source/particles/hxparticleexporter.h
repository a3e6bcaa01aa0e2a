#pragma once
// The particle exporter command: writes emitter or particle group frames as particle BIN files.

#include "plugin/command_data.h"
#include "source/particles/particle_exporter_dialog.h"

namespace hyxel {

class HXParticleExporter : public CommandData {
 public:
  HXParticleExporter() = default;

  bool Execute(HostDocument document) override;
  std::int32_t GetState(HostDocument document) override;
  bool RestoreLayout(void* data) override;

 private:
  ParticleExporterDialog dialog_;  // owns its source lists and settings; frees them once
};

}  // namespace hyxel
