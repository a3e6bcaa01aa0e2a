#pragma once
// Runs the mesh exporter command on a host's active document as a user would: its dialog
// opens, the gadgets are set from the options, Export is pressed.

#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"
#include "tools/hyxel/export_outcome.h"

namespace hyxel::tool {

struct MeshExportOptions : FileSeriesOptions {
  std::int32_t object = 0;  // entry of the object menu
  bool weights = false;
  std::optional<std::int32_t> weightCount;  // none: what the dialog found on the object
  bool velocity = false;
  bool velocityFromMotion = false;
};

ExportOutcome RunMeshExport(host::Host& host, const MeshExportOptions& options);

}  // namespace hyxel::tool
