#pragma once
// Runs the particle exporter command on a host's active document as a user would: its dialog
// opens, the gadgets are set from the options, Export is pressed; what the dialog showed and
// which files changed come back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/hyxel/export_outcome.h"

namespace hyxel::tool {

struct ParticleExportOptions : FileSeriesOptions {
  std::int32_t source = 0;  // entry of the source menu: emitters first, then particle groups
  std::optional<std::int32_t> version;  // 9 or 12
  std::optional<std::int32_t> fps;
  std::optional<std::string> fluidName;
  bool velocityFromMotion = false;
};

ExportOutcome RunParticleExport(host::Host& host, const ParticleExportOptions& options);

}  // namespace hyxel::tool
