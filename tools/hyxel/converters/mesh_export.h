#pragma once
// Mesh frames written to common interchange formats by `hyxel convert`: a plain model of the
// frame, and one writer per format (".ply", ".obj", ".glb"), each writing atomically.
//
// Positions stay in simulator units, as stored. Texture coordinates follow the convention of
// OBJ and PLY, v pointing up, so that another program's importer shows the UVs the mesh
// importer and the Blender add-on show: a mesh BIN texture (u, v) already points up and is
// kept, an MD texture's v points down and becomes (u, 1 - v); glTF, whose v points down,
// gets 1 - v of that.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/meshes/mesh_handle.h"

namespace hyxel::tool {

struct ExportMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<std::int32_t, 3>> faces;
  std::vector<std::array<float, 2>> uvs;         // per vertex; empty without texture
  std::vector<std::array<float, 3>> velocities;  // per vertex; empty without velocities
  std::vector<std::vector<float>> weights;       // per fluid, per vertex; empty with one fluid
};

// The model of a loaded frame (the faces its load percentage kept).
ExportMesh MakeExportMesh(const MeshHandle& frame);

// Per-vertex normals: the sum of the area-weighted normals of the faces around each vertex,
// normalised ((0, 0, 0) for a vertex without a face of non-zero area).
std::vector<std::array<float, 3>> VertexNormals(const ExportMesh& mesh);

// The extensions the writers take (".ply", ".obj" and, when built with glTF support, ".glb").
std::vector<std::string> MeshWriterExtensions();

// Writes `mesh` to `path` by its extension (not case-sensitive). An existing file is replaced
// only when the whole write succeeded. False with the reason in `error`.
bool WriteExportMesh(const std::string& path, const ExportMesh& mesh, std::string& error);

// The writers, each to an open stream of the atomic file.
bool WritePly(std::FILE* file, const ExportMesh& mesh, std::string& error);
bool WriteObj(std::FILE* file, const ExportMesh& mesh, std::string& error);
bool WriteGlb(std::FILE* file, const ExportMesh& mesh, std::string& error);

}  // namespace hyxel::tool
