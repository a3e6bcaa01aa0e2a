#pragma once
// The SD exporter command: writes objects and a camera of the document as one SD file.

#include "plugin/command_data.h"

namespace hyxel {

class HXSDExporter : public CommandData {
 public:
  HXSDExporter() = default;
};

}  // namespace hyxel
