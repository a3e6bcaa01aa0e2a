#pragma once
// The SD importer command: builds objects, a camera and animation from an SD scene file.

#include "plugin/command_data.h"

namespace hyxel {

class HXSDImporter : public CommandData {
 public:
  HXSDImporter() = default;
};

}  // namespace hyxel
