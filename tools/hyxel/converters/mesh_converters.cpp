// Mesh frames (mesh BIN, MD) to PLY, OBJ and glTF binary: the frame is read with the face
// percentage, its positions scaled, and written through the writer of the output's extension.

#include <string>

#include "formats/meshes/mesh_handle.h"
#include "formats/sequence_type.h"
#include "tools/hyxel/converter.h"
#include "tools/hyxel/converters/mesh_export.h"

namespace hyxel::tool {

namespace {

// Holds the reading and conversion shared by the mesh formats; a derived class adds only an
// extension and a description. Convert does not consult extension(): WriteExportMesh picks the
// writer from the ending of the output path.
class MeshConverter : public FrameConverter {
 public:
  bool Reads(std::int32_t sequenceType) const override {
    return sequenceType == SEQ_MESH_BIN || sequenceType == SEQ_MESH_MD;
  }

  bool Convert(const std::string& input, std::int32_t sequenceType, const std::string& output,
               const ConvertOptions& options, ConvertReport& report) const override {
    report.unit = "triangles";
    auto frame = OpenMeshFile(input, false, sequenceType);
    if (frame == nullptr) {
      report.error = input + ": cannot open the file";
      return false;
    }
    // Any result other than 1 counts as failure. The frame's error text is copied into the report
    // before FreeMesh gives the frame up.
    if (ReadMeshFrame(frame.get(), options.percent) != 1) {
      report.error = input + ": " + std::string(MeshFileError(frame.get()));
      FreeMesh(std::move(frame));
      return false;
    }
    // The records are still read after the file is closed. The frame itself must last until
    // MakeExportMesh has copied everything into the plain model.
    CloseMeshFile(frame.get());
    ExportMesh mesh = MakeExportMesh(*frame);
    FreeMesh(std::move(frame));
    // Only positions are scaled; velocities, texture coordinates and weights keep their values.
    // With a scale of 0.5, a vertex at (2, 4, 6) is written at (1, 2, 3).
    for (auto& p : mesh.positions) {
      for (float& c : p) c = static_cast<float>(c * options.scale);
    }
    // The count covers the faces that reached the model, so a lower load percentage reports fewer
    // triangles.
    report.count = mesh.faces.size();
    return WriteExportMesh(output, mesh, report.error);
  }
};

class MeshPlyConverter : public MeshConverter {
 public:
  std::string_view extension() const override { return "ply"; }
  std::string_view description() const override {
    return "binary little-endian PLY: vertices with UVs, velocities and weights, triangles";
  }
};

class MeshObjConverter : public MeshConverter {
 public:
  std::string_view extension() const override { return "obj"; }
  std::string_view description() const override {
    return "Wavefront OBJ: vertices, texture coordinates, triangles";
  }
};

HYXEL_REGISTER_CONVERTER(MeshPlyConverter);
HYXEL_REGISTER_CONVERTER(MeshObjConverter);

#ifdef HYXEL_HAVE_TINYGLTF
class MeshGlbConverter : public MeshConverter {
 public:
  std::string_view extension() const override { return "glb"; }
  std::string_view description() const override {
    return "glTF 2.0 binary: positions, normals and texture coordinates";
  }
};
HYXEL_REGISTER_CONVERTER(MeshGlbConverter);
#endif

}  // namespace

}  // namespace hyxel::tool
