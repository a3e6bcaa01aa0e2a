#pragma once
// Shared by the two mesh formats of `hyxel info`, `dump` and `check`: reading a frame
// through the mesh handle with the options' percentage (of faces) and the fields both
// formats show.

#include <cstdint>
#include <memory>
#include <string>

#include "formats/meshes/mesh_handle.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Opens and reads `path` as a mesh file of `type`. Null, with `result.error` set, when the
// file does not open or read.
std::unique_ptr<MeshHandle> ReadMeshFrameFor(const std::string& path, std::int32_t type,
                                             const InspectOptions& options, InspectResult& result);

// Adds "keptFaceCount", "indexCount" and, for dump, the stream "faces" (a, b, c of each
// shown face). `handle` must live as long as `result.source`.
void AddMeshFaces(const MeshHandle& handle, const InspectOptions& options, InspectResult& result);

}  // namespace hyxel::tool
