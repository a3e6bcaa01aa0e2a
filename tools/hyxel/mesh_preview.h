#pragma once
// The mesh side of `hyxel preview`: a mesh importer in a headless document showing a
// sequence, and one PNG per frame of the mesh it built, flat-shaded or as wire edges.

#include <cstdint>
#include <string>
#include <vector>

#include "host/polygon_raster.h"
#include "tools/hyxel/mesh_import_session.h"
#include "tools/hyxel/preview_image.h"

namespace hyxel::tool {

struct MeshPreviewRequest {
  PreviewView view;
  host::PolygonStyle style = host::PolygonStyle::kShaded;
  std::vector<ParameterSetting> settings;  // importer parameters, set after the file
};

struct MeshPreviewResult {
  bool ok = false;
  std::string error;  // why no image was written
  ImportedMesh mesh;
  std::vector<std::string> problems;  // why the frame built no mesh, when it did not load
  bool skipped = false;               // the frame's file does not read: `out` was left as it was
};

// "shaded" or "wire".
bool ParseMeshStyleName(const std::string& text, host::PolygonStyle& style);

// Plays `frame`, paints the mesh the importer built (from the request's camera, else one that
// frames the mesh) and writes the image to `out`.
MeshPreviewResult WriteMeshPreview(MeshImportSession& session, std::int32_t frame,
                                   const MeshPreviewRequest& request, const std::string& out);

}  // namespace hyxel::tool
