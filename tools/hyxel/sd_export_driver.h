#pragma once
// Runs the SD exporter command on a host's active document as a user would: its dialog
// opens, every available object is moved to the export list in the chosen mode, the
// gadgets are set from the options and Export is pressed.

#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"
#include "tools/hyxel/export_outcome.h"

namespace hyxel::tool {

struct SDExportOptions {
  std::string path;  // the SD file
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t step = 1;
  std::optional<double> scale;
  std::optional<std::int32_t> camera;  // entry of the camera menu; none: no camera
  bool vertexMode = false;             // the rows export their vertices, not only matrices
};

ExportOutcome RunSDExport(host::Host& host, const SDExportOptions& options);

}  // namespace hyxel::tool
