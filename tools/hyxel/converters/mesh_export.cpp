/*
 * Copies a loaded mesh frame into a plain model and writes that model in the format chosen by the
 * path's extension. MakeExportMesh brings two kinds of mesh record to one layout, in which each
 * optional per-vertex array is either empty or as long as the positions. Writers depend on this,
 * as they test for emptiness and then index by vertex. WriteExportMesh checks the face indices
 * before it creates a file, so the writers need not.
 */
#include "tools/hyxel/converters/mesh_export.h"

#include <cmath>

#include "utilities/atomic_file.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

ExportMesh MakeExportMesh(const MeshHandle& frame) {
  ExportMesh mesh;
  const std::int32_t vertexCount = MeshVertexCount(&frame);
  const std::int32_t faceCount = MeshKeptFaceCount(&frame);
  // A negative count would turn into a huge size when cast, so it is raised to zero; the loops
  // below then do nothing.
  mesh.positions.reserve(static_cast<std::size_t>(std::max(vertexCount, 0)));
  for (std::int32_t f = 0; f < faceCount; ++f) {
    if (const MeshFace* face = MeshFaceAt(&frame, f))
      mesh.faces.push_back({face->a, face->b, face->c});
  }
  const MeshRecord held = frame.Record();
  if (const auto* bin = std::get_if<const MeshBinRecord*>(&held)) {
    const MeshBinRecord& record = **bin;
    const bool textured = record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE;
    const bool moving = record.velocityChunkCode == MESH_CHUNK_VELOCITY;
    // With a single fluid the weights stay empty, which also makes the weight loop below do
    // nothing.
    if (record.weightCount > 1) {
      mesh.weights.assign(static_cast<std::size_t>(record.weightCount), {});
    }
    for (std::int32_t i = 0; i < vertexCount; ++i) {
      const MeshBinVertex& v = record.vertices[static_cast<std::size_t>(i)];
      mesh.positions.push_back({v.position[0], v.position[1], v.position[2]});
      if (textured) mesh.uvs.push_back({v.texture[0], v.texture[1]});
      if (moving) mesh.velocities.push_back({v.velocity[0], v.velocity[1], v.velocity[2]});
      const std::span<const float> weights = MeshBinVertexWeights(record, i);
      for (std::size_t d = 0; d < mesh.weights.size(); ++d) {
        // The record gives weights by vertex, the model holds them by fluid. A vertex with fewer
        // weights than the record's count gets zeros: with a count of 3 and two weights, the third
        // is 0. This keeps the arrays equally long.
        mesh.weights[d].push_back(d < weights.size() ? weights[d] : 0.0f);
      }
    }
  } else if (const auto* md = std::get_if<const MdMeshRecord*>(&held)) {
    const MdMeshRecord& record = **md;
    bool textured = false, moving = false;
    for (const MdChannel& channel : record.channels) {
      // A channel of kind 5 turns on the texture coordinates and one of kind 1 the velocities, for
      // the whole frame.
      textured = textured || channel.kind == 5;
      moving = moving || channel.kind == 1;
    }
    for (std::int32_t i = 0; i < vertexCount; ++i) {
      const MdVertex& v = record.vertices[static_cast<std::size_t>(i)];
      mesh.positions.push_back({v.position[0], v.position[1], v.position[2]});
      // A v of 0.25 becomes 0.75 here, unlike in the branch above, which copies v unchanged.
      if (textured) mesh.uvs.push_back({v.texture[0], 1.0f - v.texture[1]});
      if (moving) mesh.velocities.push_back({v.velocity[0], v.velocity[1], v.velocity[2]});
    }
  }
  return mesh;
}

// Needs face corners that are valid indices into the positions, since they are used unchecked. The
// cross product is left unnormalised because its length is twice the face's area, which gives the
// weighting: corners (0,0,0), (2,0,0), (0,1,0) have area 1 and add (0,0,2) to each corner's sum.
std::vector<std::array<float, 3>> VertexNormals(const ExportMesh& mesh) {
  std::vector<std::array<double, 3>> sums(mesh.positions.size(), {0.0, 0.0, 0.0});
  for (const auto& face : mesh.faces) {
    const auto& a = mesh.positions[static_cast<std::size_t>(face[0])];
    const auto& b = mesh.positions[static_cast<std::size_t>(face[1])];
    const auto& c = mesh.positions[static_cast<std::size_t>(face[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    for (const std::int32_t corner : face) {
      auto& sum = sums[static_cast<std::size_t>(corner)];
      for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += n[k];
    }
  }
  std::vector<std::array<float, 3>> normals;
  normals.reserve(sums.size());
  for (const auto& s : sums) {
    const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // The test is also false for a NaN length, so such a vertex gets the zero normal too.
    if (length > 0.0) {
      normals.push_back({static_cast<float>(s[0] / length), static_cast<float>(s[1] / length),
                         static_cast<float>(s[2] / length)});
    } else {
      normals.push_back({0.0f, 0.0f, 0.0f});
    }
  }
  return normals;
}

std::vector<std::string> MeshWriterExtensions() {
#ifdef HYXEL_HAVE_TINYGLTF
  return {".ply", ".obj", ".glb"};
#else
  return {".ply", ".obj"};
#endif
}

bool WriteExportMesh(const std::string& path, const ExportMesh& mesh, std::string& error) {
  // Stays null when no extension matches, which the check below reports as an error.
  bool (*writer)(std::FILE*, const ExportMesh&, std::string&) = nullptr;
  if (EndsWith(path, ".ply", false)) writer = WritePly;
  if (EndsWith(path, ".obj", false)) writer = WriteObj;
#ifdef HYXEL_HAVE_TINYGLTF
  if (EndsWith(path, ".glb", false)) writer = WriteGlb;
#endif
  if (writer == nullptr) {
    error = path + ": meshes are written as .ply, .obj" +
#ifdef HYXEL_HAVE_TINYGLTF
            std::string(" or .glb");
#else
            std::string(" (this build has no .glb writer)");
#endif
    return false;
  }
  for (const auto& face : mesh.faces) {
    for (const std::int32_t corner : face) {
      // With 5 vertices the highest valid corner is 4. Checking before the file is created means a
      // bad mesh fails without any output being started.
      if (corner < 0 || static_cast<std::size_t>(corner) >= mesh.positions.size()) {
        error = path + ": a face refers to vertex " + std::to_string(corner) + " of " +
                std::to_string(mesh.positions.size());
        return false;
      }
    }
  }
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
  if (file == nullptr) return false;
  std::string reason;
  // The writers report a reason without the file name, so the path is added here; the reason from
  // Commit is passed on as it is.
  if (!writer(file->file(), mesh, reason)) {
    file->Abandon();
    error = path + ": " + reason;
    return false;
  }
  if (!file->Commit(reason)) {
    error = reason;
    return false;
  }
  return true;
}

}  // namespace hyxel::tool
