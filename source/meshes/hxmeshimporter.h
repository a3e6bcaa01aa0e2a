#pragma once
// The mesh importer: a generator that builds a polygon object from a mesh sequence.

#include "plugin/node_data.h"

namespace hyxel {

class HXMeshImporter : public ObjectData {
 public:
  HXMeshImporter() = default;
};

}  // namespace hyxel
