#pragma once
// Writing one SD file from export items: the header, each object's header and geometry,
// the camera header, then one frame block per sampled host frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/export_sources.h"
#include "plugin/host_node.h"

namespace hyxel {

// One export-list row, fixed when the export starts.
struct SDExportItem {
  ExportSource* source = nullptr;
  std::string name;  // the row's display name
  std::int32_t pathHash = 0;
  bool vertexMode = false;
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;
  std::string texturePath;
};

struct SDExportSettings {
  std::string path;
  std::int32_t start = 0, end = 0, step = 1;
  double scale = 1.0;
  HostNode camera;  // none: no camera is written
};

// The node whose geometry an export source carries: a mesh importer's built object.
HostNode GeometryNode(const HostNode& node);

// The colour texture of the node's first texture tag's material as a full path (resolved
// against the document's folder); empty without one, or when the path would be too long.
std::string TexturePathOf(const HostNode& node, const HostDocument& document);

SDExportItem MakeExportItem(ExportSource& source, const std::string& name, bool vertexMode);

// Writes the file, stepping `document` through the range and restoring its time; answers ""
// or the message that says why nothing was written. `status` shows the progress.
std::string ExportSDFile(HostDocument document, std::vector<SDExportItem>& items,
                         const SDExportSettings& settings,
                         const std::function<void(const std::string&)>& status);

}  // namespace hyxel
