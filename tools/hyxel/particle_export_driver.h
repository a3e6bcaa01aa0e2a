#pragma once
// Runs the particle exporter command on a host's active document as a user would: its dialog
// opens, the gadgets are set from the options, Export is pressed; what the dialog showed and
// which files changed come back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace hyxel::tool {

struct ParticleExportOptions {
  std::string folder;
  std::string name;  // the file name prefix
  std::int32_t digits = 5;
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t step = 1;
  std::int32_t source = 0;  // entry of the source menu: emitters first, then particle groups
  std::optional<std::int32_t> version;  // 9 or 12
  std::optional<std::int32_t> fps;
  std::optional<std::string> fluidName;
  bool velocityFromMotion = false;
};

struct ParticleExportOutcome {
  bool opened = false;                // the dialog opened
  std::string refused;                // the first gadget the dialog did not take, if any
  std::string status;                 // the status text after Export
  std::vector<std::string> messages;  // message boxes shown
  std::vector<std::string> written;   // files created or replaced, in frame order
  std::vector<std::string> sources;   // the source menu's entries
};

ParticleExportOutcome RunParticleExport(host::Host& host, const ParticleExportOptions& options);

}  // namespace hyxel::tool
