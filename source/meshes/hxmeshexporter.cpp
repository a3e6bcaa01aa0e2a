/*
 * Opens the exporter's dialog when the command runs and passes a layout restore on to that same
 * dialog.
 */
#include "source/meshes/hxmeshexporter.h"

#include "source/meshes/mesh_exporter_ids.h"

namespace hyxel {

bool HXMeshExporter::Execute(HostDocument) {
  return dialog_.Open();
}

std::int32_t HXMeshExporter::GetState(HostDocument) {
  return kCommandEnabled;
}

bool HXMeshExporter::RestoreLayout(void* data) {
  return dialog_.RestoreLayout(kMeshExporterId, data);
}

}  // namespace hyxel
