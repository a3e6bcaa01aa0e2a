// glTF 2.0 binary (.glb) through tinygltf: one mesh of one triangle primitive with positions,
// normals and (when the frame has them) texture coordinates, its indices as unsigned 32-bit
// integers, all in one buffer.

#include "tools/hyxel/converters/mesh_export.h"

#ifdef HYXEL_HAVE_TINYGLTF

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

#include <tiny_gltf.h>  // declarations only: the code is Debian's shared library

namespace hyxel::tool {

namespace {

// Appends `bytes` to the buffer as a new view (4-byte aligned) and an accessor over it.
int AddAccessor(tinygltf::Model& model, const void* bytes, std::size_t size, std::size_t count,
                int componentType, int type, int target) {
  std::vector<unsigned char>& data = model.buffers[0].data;
  // Rounds the buffer length up to a multiple of 4: 13 bytes become 16, while 12 stay 12. The
  // added bytes are zero and belong to no view.
  data.resize((data.size() + 3) & ~std::size_t{3});
  tinygltf::BufferView view;
  view.buffer = 0;
  // The offset has to be taken after the padding and before the insert, when the end of the buffer
  // is exactly where the new bytes will start.
  view.byteOffset = data.size();
  view.byteLength = size;
  view.target = target;
  const auto* begin = static_cast<const unsigned char*>(bytes);
  data.insert(data.end(), begin, begin + size);
  model.bufferViews.push_back(view);
  tinygltf::Accessor accessor;
  accessor.bufferView = static_cast<int>(model.bufferViews.size() - 1);
  accessor.componentType = componentType;
  accessor.count = count;
  accessor.type = type;
  model.accessors.push_back(accessor);
  // glTF objects refer to each other by index, so the caller stores this number as an attribute or
  // as the primitive's indices.
  return static_cast<int>(model.accessors.size() - 1);
}

}  // namespace

bool WriteGlb(std::FILE* file, const ExportMesh& mesh, std::string& error) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "hyxel";
  model.buffers.emplace_back();

  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  const std::size_t n = mesh.positions.size();
  // Without vertices no attribute is added, which also keeps the untouched starting limits below
  // out of the file.
  if (n != 0) {
    const int positions = AddAccessor(model, mesh.positions.data(), n * sizeof(mesh.positions[0]),
                                      n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                      TINYGLTF_TARGET_ARRAY_BUFFER);
    // glTF requires minimum and maximum values on the POSITION accessor. Starting from the
    // opposite extremes lets the first vertex set both: positions (1,2,3) and (4,0,3) give a low
    // of (1,0,3) and a high of (4,2,3).
    std::vector<double> low(3, std::numeric_limits<double>::max());
    std::vector<double> high(3, std::numeric_limits<double>::lowest());
    for (const auto& p : mesh.positions) {
      for (std::size_t k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], static_cast<double>(p[k]));
        high[k] = std::max(high[k], static_cast<double>(p[k]));
      }
    }
    model.accessors[static_cast<std::size_t>(positions)].minValues = low;
    model.accessors[static_cast<std::size_t>(positions)].maxValues = high;
    primitive.attributes["POSITION"] = positions;
    // VertexNormals returns one normal per position, so the same count n serves both accessors. It
    // sees positions that have already been scaled.
    const std::vector<std::array<float, 3>> normals = VertexNormals(mesh);
    primitive.attributes["NORMAL"] =
        AddAccessor(model, normals.data(), n * sizeof(normals[0]), n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                    TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (!mesh.uvs.empty()) {
      // The mesh is const, so the flip is made on a copy. For a mesh BIN frame it undoes the turn
      // made in MakeExportMesh: a stored v of 0.25 became 0.75 and is 0.25 again here.
      std::vector<std::array<float, 2>> uvs = mesh.uvs;
      for (auto& t : uvs) t[1] = 1.0f - t[1];  // glTF's v points down
      primitive.attributes["TEXCOORD_0"] =
          AddAccessor(model, uvs.data(), n * sizeof(uvs[0]), n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                      TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
  }
  if (!mesh.faces.empty()) {
    // The cast to unsigned relies on WriteExportMesh having refused negative corners.
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.faces.size() * 3);
    for (const auto& f : mesh.faces) {
      for (const std::int32_t corner : f) indices.push_back(static_cast<std::uint32_t>(corner));
    }
    // The count is of single indices, not triangles: 2 faces give 6 indices in 24 bytes.
    primitive.indices = AddAccessor(model, indices.data(), indices.size() * sizeof(indices[0]),
                                    indices.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                    TINYGLTF_TYPE_SCALAR, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  }
  // The mesh, node and scene are each the first of their kind, so the links between them are all
  // index 0. The default scene leads to the node, and the node to the mesh.
  tinygltf::Mesh gltfMesh;
  gltfMesh.name = "mesh";
  gltfMesh.primitives.push_back(primitive);
  model.meshes.push_back(gltfMesh);
  tinygltf::Node node;
  node.mesh = 0;
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes.push_back(0);
  model.scenes.push_back(scene);
  model.defaultScene = 0;

  // The file is built in memory first, since tinygltf writes to a C++ stream while the atomic file
  // offers a std::FILE. The last two arguments turn indented JSON off and the binary container on.
  std::ostringstream stream;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, stream, false, true)) {
    error = "the glTF writer refused the mesh";
    return false;
  }
  const std::string bytes = stream.str();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = std::string("write failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace hyxel::tool

#else

namespace hyxel::tool {

// Keeps the declared function defined in a build without tinygltf, where WriteExportMesh does not
// select it and the .glb converter is not registered.
bool WriteGlb(std::FILE*, const ExportMesh&, std::string& error) {
  error = "this build has no .glb writer (tinygltf was not found)";
  return false;
}

}  // namespace hyxel::tool

#endif
