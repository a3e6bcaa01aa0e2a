#pragma once
// The mesh exporter command: writes a polygon object's animation as mesh BIN files.

#include "plugin/command_data.h"
#include "source/meshes/mesh_exporter_dialog.h"

namespace hyxel {

class HXMeshExporter : public CommandData {
 public:
  HXMeshExporter() = default;

  bool Execute(HostDocument document) override;
  std::int32_t GetState(HostDocument document) override;
  bool RestoreLayout(void* data) override;

 private:
  MeshExporterDialog dialog_;  // owns its object list and positions; frees them once
};

}  // namespace hyxel
