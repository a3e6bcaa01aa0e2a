// Binary little-endian PLY: one vertex element with the position, the texture coordinates
// (u, v), the velocity (vx, vy, vz) and one weight per fluid (weight_1 ...), as the frame has
// them, and one face element of triangles.

#include <string>

#include "tools/hyxel/converters/mesh_export.h"
#include "utilities/binary_writer.h"

namespace hyxel::tool {

bool WritePly(std::FILE* file, const ExportMesh& mesh, std::string& error) {
  std::string header = "ply\nformat binary_little_endian 1.0\ncomment written by hyxel\n";
  header += "element vertex " + std::to_string(mesh.positions.size()) + "\n";
  header += "property float x\nproperty float y\nproperty float z\n";
  if (!mesh.uvs.empty()) header += "property float u\nproperty float v\n";
  if (!mesh.velocities.empty())
    header += "property float vx\nproperty float vy\nproperty float vz\n";
  for (std::size_t d = 0; d < mesh.weights.size(); ++d) {
    header += "property float weight_" + std::to_string(d + 1) + "\n";
  }
  header += "element face " + std::to_string(mesh.faces.size()) + "\n";
  header += "property list uchar int vertex_indices\nend_header\n";

  BinaryWriter out(file);
  out.WriteBytes(header.data(), header.size());
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    out.Write(mesh.positions[i][0]);
    out.Write(mesh.positions[i][1]);
    out.Write(mesh.positions[i][2]);
    if (!mesh.uvs.empty()) {
      out.Write(mesh.uvs[i][0]);
      out.Write(mesh.uvs[i][1]);
    }
    if (!mesh.velocities.empty()) {
      out.Write(mesh.velocities[i][0]);
      out.Write(mesh.velocities[i][1]);
      out.Write(mesh.velocities[i][2]);
    }
    for (const std::vector<float>& weight : mesh.weights) out.Write(weight[i]);
  }
  for (const auto& face : mesh.faces) {
    out.Write(std::uint8_t{3});
    out.Write(face[0]);
    out.Write(face[1]);
    out.Write(face[2]);
  }
  if (!out.Flush()) {
    error = out.error();
    return false;
  }
  return true;
}

}  // namespace hyxel::tool
