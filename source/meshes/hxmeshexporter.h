#pragma once
// The mesh exporter command: writes a polygon object's animation as mesh BIN files.

#include "plugin/command_data.h"

namespace hyxel {

class HXMeshExporter : public CommandData {
 public:
  HXMeshExporter() = default;
};

}  // namespace hyxel
