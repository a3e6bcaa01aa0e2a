/*
 * Opens the exporter's dialog when the command runs, and passes layout restoring to that same
 * dialog under kParticleExporterId.
 */
#include "source/particles/hxparticleexporter.h"

#include "source/particles/particle_exporter_ids.h"

namespace hyxel {

bool HXParticleExporter::Execute(HostDocument) {
  return dialog_.Open();
}

std::int32_t HXParticleExporter::GetState(HostDocument) {
  return kCommandEnabled;
}

bool HXParticleExporter::RestoreLayout(void* data) {
  return dialog_.RestoreLayout(kParticleExporterId, data);
}

}  // namespace hyxel
