// Opening, reading (with a load percentage) and writing mesh BIN frames.

#include "formats/meshes/mesh_bin_file.h"

#include "formats/frame_file.h"
#include "formats/meshes/mesh_reading.h"
#include "utilities/binary_reader.h"
#include "utilities/binary_writer.h"
#include "utilities/spare_arrays.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// Decodes a mesh BIN frame into a MeshBinRecord and writes one back. Reading takes the file in
// stored order: header, positions, faces, then a weight chunk and a velocity chunk, each present
// or absent by its code. The positions create the vertices and the later chunks fill them in, so
// the order matters. Counts are tested against the file before storage is reserved. Writing checks
// the record first, then fills a temporary output that replaces the target on success.
constexpr std::size_t kVectorBytes = 12;

void LoadVector(const std::byte* bytes, float (&out)[3]) {
  for (int i = 0; i < 3; ++i) out[i] = LoadLittleEndian<float>(bytes + 4 * i);
}

// Fills in the vertices that ReadBody already made from the positions. The chunk has no count of
// its own; the header's vertexCount sizes it.
bool ReadVelocities(BinaryReader& reader, MeshBinRecord& record) {
  if (!RequireRecords(reader, record.vertexCount, kVectorBytes,
                      "the velocities of " + std::to_string(record.vertexCount) + " vertices")) {
    return false;
  }
  return ReadRecordBatches(reader, record.vertices.size(), kVectorBytes, "velocities",
                           [&](const std::byte* bytes, std::size_t i) {
                             LoadVector(bytes, record.vertices[i].velocity);
                           });
}

// Reads the weight count, then one record per vertex: its weights without the last, followed by
// three texture floats. With a weightCount of 3, two weights are stored and a record takes 4 * (2
// + 3) = 20 bytes; stored weights 0.5 and 0.25 give 0.25 as the third.
bool ReadWeightsAndTexture(BinaryReader& reader, MeshBinRecord& record) {
  if (!ReadMeshCount(reader, record.weightCount, "weight count")) return false;
  const std::size_t weightCount = static_cast<std::size_t>(record.weightCount);
  // A count of 0 must not reach the subtraction, which would wrap. Counts 0 and 1 both give
  // 12-byte records without weights; with 1 the implied weight is 1.
  const std::size_t stored = weightCount > 0 ? weightCount - 1 : 0;
  const std::uint64_t recordSize = 4 * (static_cast<std::uint64_t>(stored) + 3);
  if (!RequireRecords(
          reader, record.vertexCount, recordSize,
          "the weights and texture of " + std::to_string(record.vertexCount) + " vertices")) {
    return false;
  }
  // Bounded by the file: each vertex stores at least as many bytes as its weights take.
  ReserveFromSpares(record.weights, record.vertices.size() * weightCount);
  // Records arrive in index order, so push_back lays the weights out as MeshBinVertexWeights
  // expects.
  return ReadRecordBatches(reader, record.vertices.size(), static_cast<std::size_t>(recordSize),
                           "weights and texture", [&](const std::byte* bytes, std::size_t i) {
                             if (weightCount > 0) {
                               float sum = 0.0f;
                               for (std::size_t w = 0; w < stored; ++w) {
                                 const float weight = LoadLittleEndian<float>(bytes + 4 * w);
                                 record.weights.push_back(weight);
                                 sum += weight;
                               }
                               record.weights.push_back(1.0f - sum);  // the last is implied
                             }
                             const std::byte* texture = bytes + 4 * stored;
                             float(&uvw)[3] = record.vertices[i].texture;
                             uvw[0] = LoadLittleEndian<float>(texture);  // stored u, w, v
                             uvw[2] = LoadLittleEndian<float>(texture + 4);
                             uvw[1] = LoadLittleEndian<float>(texture + 8);
                           });
}

// Stops at the first failure, which can leave the record partly filled; it does no clearing
// itself.
bool ReadBody(BinaryReader& reader, MeshBinRecord& record, int percentage) {
  if (!reader.Read(record.magic, "magic")) return false;
  if (record.magic != MESH_BIN_MAGIC) {
    return reader.Fail("not a mesh BIN file: magic " + HexWord(record.magic) + ", expected " +
                           HexWord(MESH_BIN_MAGIC),
                       0);
  }
  if (!reader.Read(record.version, "version") ||
      !reader.Read(record.headerMarker, "header marker") ||
      !ReadMeshCount(reader, record.vertexCount, "vertex count")) {
    return false;
  }
  // Check before allocating: the positions alone need 12 bytes a vertex.
  if (!RequireRecords(reader, record.vertexCount, kVectorBytes,
                      "the positions of " + std::to_string(record.vertexCount) + " vertices")) {
    return false;
  }
  ReserveFromSpares(record.vertices, static_cast<std::size_t>(record.vertexCount));
  if (!ReadRecordBatches(reader, static_cast<std::size_t>(record.vertexCount), kVectorBytes,
                         "positions", [&](const std::byte* bytes, std::size_t) {
                           LoadVector(bytes, record.vertices.emplace_back().position);
                         })) {
    return false;
  }

  if (!ReadMeshCount(reader, record.faceCount, "face count") ||
      !ReadMeshFaces(reader, record.faceCount, record.vertexCount, percentage, record.faces)) {
    return false;
  }
  // faceCount keeps the number stored in the file, while these two describe what the percentage
  // left: 10 kept faces of 40 give an indexCount of 30.
  record.keptFaceCount = static_cast<std::int32_t>(record.faces.size());
  record.indexCount = 3 * record.keptFaceCount;

  if (!reader.Read(record.weightChunkCode, "weight chunk code")) return false;
  // Any other code means no weight data: nothing more is consumed, and the next four bytes are
  // taken as the velocity chunk code.
  if (record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE &&
      !ReadWeightsAndTexture(reader, record)) {
    return false;
  }
  if (!reader.Read(record.velocityChunkCode, "velocity chunk code")) return false;
  if (record.velocityChunkCode == MESH_CHUNK_VELOCITY && record.vertexCount >= 1 &&
      !ReadVelocities(reader, record)) {
    return false;
  }
  std::uint32_t endMarker = 0;
  return reader.Read(endMarker, "end marker");  // its value is not compared
}

// Returns the reason the record cannot be written, or an empty string when it can. WriteBody
// relies on these checks for its indexing, so they must run first.
std::string CheckWritable(const MeshBinRecord& record) {
  if (record.vertexCount < 0 ||
      static_cast<std::size_t>(record.vertexCount) != record.vertices.size()) {
    return "vertexCount " + std::to_string(record.vertexCount) + " does not match the " +
           std::to_string(record.vertices.size()) + " vertices held";
  }
  // Extra faces beyond faceCount are allowed and left out of the file. A record whose read dropped
  // faces still has the file's larger faceCount and is refused here until the two agree.
  if (record.faceCount < 0 || static_cast<std::size_t>(record.faceCount) > record.faces.size()) {
    return "faceCount " + std::to_string(record.faceCount) + " does not match the " +
           std::to_string(record.faces.size()) + " faces held";
  }
  // The implied last weight must be held too: 4 vertices with 3 weights need 12 floats, though 8
  // are written.
  if (record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE &&
      (record.weightCount < 0 ||
       record.weights.size() !=
           record.vertices.size() * static_cast<std::size_t>(record.weightCount))) {
    return "weightCount " + std::to_string(record.weightCount) + " does not match the " +
           std::to_string(record.weights.size()) + " weights held for " +
           std::to_string(record.vertices.size()) + " vertices";
  }
  for (std::int32_t i = 0; i < record.faceCount; ++i) {
    const MeshFace& face = record.faces[static_cast<std::size_t>(i)];
    for (const std::int32_t index : {face.a, face.b, face.c}) {
      if (index < 0 || index >= record.vertexCount) {
        return "face " + std::to_string(i) + " refers to vertex " + std::to_string(index) +
               ", but the mesh has " + std::to_string(record.vertexCount) + " vertices";
      }
    }
  }
  return {};
}

// Mirrors ReadBody field by field, so a layout change has to be made in both. Header values and
// chunk codes go out as the record holds them. Write results are not looked at here; WriteMeshBin
// checks Flush at the end.
void WriteBody(BinaryWriter& writer, const MeshBinRecord& record) {
  writer.Write(record.magic);
  writer.Write(record.version);
  writer.Write(record.headerMarker);
  writer.Write(record.vertexCount);
  for (const MeshBinVertex& vertex : record.vertices) writer.Write(vertex.position);
  writer.Write(record.faceCount);
  for (std::int32_t i = 0; i < record.faceCount; ++i) {
    const MeshFace& face = record.faces[static_cast<std::size_t>(i)];
    writer.Write(face.c);
    writer.Write(face.b);
    writer.Write(face.a);
  }
  writer.Write(record.weightChunkCode);
  if (record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE) {
    writer.Write(record.weightCount);
    for (std::size_t i = 0; i < record.vertices.size(); ++i) {
      // Leaves out the last weight, which the reader rebuilds as 1 minus the others, so weights
      // that do not sum to 1 come back with a different last one. first() needs a span at least
      // that long, which CheckWritable ensures.
      for (const float weight :
           MeshBinVertexWeights(record, static_cast<std::int32_t>(i))
               .first(record.weightCount > 1 ? static_cast<std::size_t>(record.weightCount) - 1
                                             : 0)) {
        writer.Write(weight);
      }
      const float(&uvw)[3] = record.vertices[i].texture;
      writer.Write(uvw[0]);
      writer.Write(uvw[2]);
      writer.Write(uvw[1]);
    }
  }
  writer.Write(record.velocityChunkCode);
  if (record.velocityChunkCode == MESH_CHUNK_VELOCITY) {
    for (const MeshBinVertex& vertex : record.vertices) writer.Write(vertex.velocity);
  }
  writer.Write(MESH_BIN_END_MARKER);
}

}  // namespace

std::unique_ptr<MeshBinRecord> OpenMeshBinFile(const std::string& path, bool forWriting) {
  std::string ignored;
  return forWriting ? CreateMeshBinFile(path, ignored) : OpenFrameFile<MeshBinRecord>(path);
}

std::unique_ptr<MeshBinRecord> CreateMeshBinFile(const std::string& path, std::string& error) {
  return OpenOutputFrameFile<MeshBinRecord>(path, error);
}

// Supplies the shared frame reading with a way to empty the record and a decoder for the body. The
// weights need their own clear because ClearMeshGeometry handles just vertices and faces.
int ReadMeshBin(MeshBinRecord* record, int percentage) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, BinaryReader::kDefaultBufferSize,
      [record] {
        ClearMeshGeometry(*record);
        record->weights.clear();
      },
      [record, percentage](BinaryReader& reader) { return ReadBody(reader, *record, percentage); });
}

// An opened record allows one write: output is released on success and on failure alike, so a
// second call reports that the file is not open.
int WriteMeshBin(MeshBinRecord* record) {
  if (record == nullptr) return 0;
  record->error.clear();
  if (record->output == nullptr) {
    record->error = "the file " + record->path + " is not open for writing";
    return 0;
  }
  record->error = CheckWritable(*record);
  if (record->error.empty()) {
    BinaryWriter writer(record->output->file());
    WriteBody(writer, *record);
    // Commit is reached only when Flush succeeds, so output that failed to flush does not replace
    // the target.
    if (!writer.Flush()) {
      record->error = writer.error();
    } else if (record->output->Commit(record->error)) {
      record->output.reset();
      return 1;
    }
  }
  record->output.reset();  // removes the temporary; the target stays as it was
  return 0;
}

void CloseMeshBinFile(MeshBinRecord* record) {
  if (record == nullptr) return;
  record->file.reset();
  record->output.reset();
}

// The arrays go to the spares, where later reads can reserve from them. This has to happen before
// the reset destroys the record.
void FreeMeshBinFile(std::unique_ptr<MeshBinRecord> record) {
  if (record != nullptr) {
    SpareArrays<std::vector<MeshBinVertex>>::Keep(record->vertices);
    SpareArrays<std::vector<float>>::Keep(record->weights);
    SpareArrays<std::vector<MeshFace>>::Keep(record->faces);
  }
  record.reset();
}

std::span<const float> MeshBinVertexWeights(const MeshBinRecord& record, std::int32_t vertex) {
  const auto count = static_cast<std::size_t>(record.weightCount > 0 ? record.weightCount : 0);
  // Vertex v owns the floats from v * count up to (v + 1) * count: with 3 weights, vertex 2 has 6
  // to 8 and the array must hold at least 9. The size test also covers a weightCount set while
  // weights is empty.
  if (vertex < 0 || count == 0 ||
      (static_cast<std::size_t>(vertex) + 1) * count > record.weights.size()) {
    return {};
  }
  return std::span<const float>(record.weights)
      .subspan(static_cast<std::size_t>(vertex) * count, count);
}

bool IsMeshBinFile(const std::string& path) {
  return FileStartsWithMagic(path, MESH_BIN_MAGIC);
}

}  // namespace hyxel
