#pragma once
// A headless document with one mesh importer in the reference host, played frame by frame:
// what `hyxel import` shows of a mesh sequence.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hyxel/plugin_session.h"

namespace hyxel::tool {

// True for a file the mesh importer takes: ".md", or ".bin" with the mesh BIN magic.
bool IsMeshSequenceFile(const std::string& path);

// What the importer built at one frame, in host units (world space).
struct ImportedMesh {
  std::int32_t frame = 0;
  std::string loadedFile;  // empty when no frame file was built
  std::int32_t pointCount = 0;
  std::int32_t polygonCount = 0;
  HxVector min{0, 0, 0}, max{0, 0, 0};  // bounds of the points (zero without points)
  std::vector<std::string> vertexMaps;  // names of the built object's vertex maps, in order
  std::string uvTag;                    // "HX_Mesh_UV" when the mesh has texture coordinates
};

class MeshImportSession : public PluginSession {
 public:
  MeshImportSession();
  std::int32_t firstFrame() const;
  std::int32_t lastFrame() const;
  ImportedMesh Play(std::int32_t frame);
  // Why `frame` built nothing: the file it maps to and what is wrong with it; empty when the
  // frame lies outside the sequence or its file reads.
  std::string FrameProblem(std::int32_t frame) const;
};

}  // namespace hyxel::tool
