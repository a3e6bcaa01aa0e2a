#pragma once
// What the SD importer does on OK, apart from its dialog: from a camera file, a camera that
// follows the file's camera (or its first object) through keys; from an objects file, an SD
// reader and, for each file object, a polygon object built from its geometry or the document
// object with its name, with texture coordinates, a texture material and an SD animation
// object as its first child.

#include <cstdint>
#include <string>

#include "plugin/host_node.h"

namespace hyxel {

struct SDImportOptions {
  bool createGeometry = true;  // build objects that have no namesake in the document
  bool importUvw = true;       // texture coordinates and texture paths
  bool createKeys = false;     // the animation objects bake their motion into keys
};

// The summary texts of a file: its object count and the names of its first objects.
struct SDSummary {
  std::string count;
  std::string names;
};

// The summary of the objects file; names is "Invalid SD file format" for a file that does
// not open or is not of version 6.0. Names are kept within the 255 characters of the
// summary, a cut text ending in "...".
SDSummary BuildSDSummary(const std::string& path, int maxNames = 4);

// Imports into `document`; nothing happens without a document. The document's range (and
// preview range) widens to the files' frames.
void ImportSDFiles(HostDocument document, const std::string& cameraPath,
                   const std::string& objectsPath, const SDImportOptions& options);

}  // namespace hyxel
