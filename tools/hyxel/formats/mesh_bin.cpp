// The mesh BIN format for `hyxel info`, `dump` and `check`. Its extension is shared with
// particle BIN files, so only its magic claims a file.

#include "formats/meshes/mesh_bin_file.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/mesh_view.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/record_writer.h"

namespace hyxel::tool {

namespace {

// Reads a mesh frame through a handle, copies its header fields into the result's JSON document
// and registers the face and vertex lists, which are printed later. WriteVertex is called once per
// printed vertex, after Inspect has returned, and reads through a reference into the handle's
// record. Inspect therefore stores the handle in result.source before it adds the lists. When the
// read fails, the result goes back at once with the error that ReadMeshFrameFor put there.
void WriteVertex(const MeshBinRecord& record, std::size_t index, RecordWriter& w) {
  const MeshBinVertex& v = record.vertices[index];
  w.Floats("position", v.position);
  // One chunk code gates both fields: without it a vertex record lacks the two keys instead of
  // showing zeros.
  if (record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE) {
    w.Floats("weights", MeshBinVertexWeights(record, static_cast<std::int32_t>(index)));
    w.Floats("texture", v.texture);
  }
  if (record.velocityChunkCode == MESH_CHUNK_VELOCITY) w.Floats("velocity", v.velocity);
}

class MeshBinFormat : public FileFormat {
 public:
  std::string_view name() const override { return "mesh BIN"; }
  bool MatchesMagic(std::span<const std::byte> head) const override {
    return StartsWithMagic(head, MESH_BIN_MAGIC);
  }
  bool MatchesExtension(std::string_view) const override { return false; }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_MESH_BIN; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    std::shared_ptr<const MeshHandle> handle =
        ReadMeshFrameFor(path, SEQ_MESH_BIN, options, result);
    if (handle == nullptr) return result;
    result.source = handle;
    // std::get throws when the handle holds another record type, so this line depends on the
    // SEQ_MESH_BIN passed to the read above.
    const MeshBinRecord& r = *std::get<const MeshBinRecord*>(handle->Record());
    Json& d = result.document;
    d["magic"] = MagicJson(r.magic);
    d["version"] = r.version;
    d["headerMarker"] = MagicJson(r.headerMarker);
    d["vertexCount"] = r.vertexCount;
    d["faceCount"] = r.faceCount;
    d["weightChunkCode"] = MagicJson(r.weightChunkCode);
    d["weightCount"] = r.weightCount;
    d["velocityChunkCode"] = MagicJson(r.velocityChunkCode);
    AddMeshFaces(*handle, options, result);
    if (options.records) {
      result.AddStream("vertices", ShownRecords(options, r.vertices.size()),
                       [&r](std::size_t i, RecordWriter& w) { WriteVertex(r, i, w); });
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(MeshBinFormat);

}  // namespace hyxel::tool
