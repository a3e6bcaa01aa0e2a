// Writing the mesh frames that tests build in code.

#include "tests/support/mesh_fixtures.h"

#include <stdexcept>

#include "utilities/binary_writer.h"

namespace hyxel::testing {

// Builds mesh inputs in two ways: a record filled in memory and passed to the library's writer,
// and a byte vector put together field by field. Values come from the vertex or face index, so a
// test can work out what a reader should return. A chunk the shape leaves out gets code 0, which
// overwrites anything a reused record held. MdFileBytes touches no file and leaves saving the
// bytes to its caller.
void FillMeshBin(MeshBinRecord& record, const MeshBinShape& shape) {
  record.magic = MESH_BIN_MAGIC;
  record.version = MESH_BIN_VERSION;
  record.headerMarker = MESH_BIN_HEADER_MARKER;
  record.vertexCount = shape.vertexCount;
  record.faceCount = shape.faceCount;
  // Both counts must be zero or more: the cast to size_t would turn a negative one into a huge
  // size.
  record.vertices.assign(static_cast<std::size_t>(shape.vertexCount), MeshBinVertex{});
  for (std::int32_t i = 0; i < shape.vertexCount; ++i) {
    MeshBinVertex& v = record.vertices[static_cast<std::size_t>(i)];
    const auto f = static_cast<float>(i);
    v.position[0] = f;
    v.position[1] = f + 0.5f;
    v.position[2] = -f;
    // A weightCount of 0 still gives the chunk, with texture coordinates and no weights; -1 gives
    // neither.
    if (shape.weightCount >= 0) {
      v.texture[0] = f / 8.0f;
      v.texture[1] = 0.25f;
      v.texture[2] = 0.75f;
    }
    if (shape.velocity) {
      v.velocity[0] = 1.0f;
      v.velocity[1] = f;
      v.velocity[2] = 2.0f;
    }
  }
  record.faces.resize(static_cast<std::size_t>(shape.faceCount));
  for (std::int32_t i = 0; i < shape.faceCount; ++i) {
    const std::int32_t v = shape.vertexCount;
    // Corners wrap round: with 3 vertices, face 1 is (1, 2, 0). A shape with faces therefore needs
    // at least one vertex, or the modulo divides by zero.
    record.faces[static_cast<std::size_t>(i)] = MeshFace{i % v, (i + 1) % v, (i + 2) % v};
  }
  record.weightChunkCode = shape.weightCount >= 0 ? MESH_CHUNK_WEIGHTS_TEXTURE : 0;
  record.weightCount = shape.weightCount >= 0 ? shape.weightCount : 0;
  record.weights.clear();
  if (shape.weightCount > 0) {
    // Stored weights of 1/(2N) each, so the implied last one is 1 - (N-1)/(2N).
    const auto n = static_cast<std::size_t>(shape.weightCount);
    record.weights.assign(record.vertices.size() * n, 0.5f / static_cast<float>(n));
    for (std::size_t i = 0; i < record.vertices.size(); ++i) {
      // Weights lie vertex by vertex, n in a row. With n = 4 the first three are 0.125 and the
      // last is 0.625, so they add up to 1.
      record.weights[i * n + n - 1] =
          1.0f - static_cast<float>(n - 1) * (0.5f / static_cast<float>(n));
    }
  }
  record.velocityChunkCode = shape.velocity ? MESH_CHUNK_VELOCITY : 0;
}

void WriteMeshBinFixture(const std::string& path, const MeshBinShape& shape) {
  auto record = OpenMeshBinFile(path, true);
  if (record == nullptr) throw std::runtime_error("cannot create " + path);
  FillMeshBin(*record, shape);
  if (WriteMeshBin(record.get()) != 1) throw std::runtime_error(record->error);
}

std::vector<std::uint8_t> MdFileBytes(const MdFixture& fixture) {
  std::vector<unsigned char> bytes;
  {
    BinaryWriter writer(bytes);
    // Strings are stored as a 32-bit byte count and then the characters, with no terminator.
    const auto text = [&](const std::string& value) {
      writer.Write(static_cast<std::uint32_t>(value.size()));
      writer.WriteBytes(value.data(), value.size());
    };
    writer.Write(std::uint32_t{0xDABAFADAu});
    writer.Write(fixture.version);
    text(fixture.name);
    writer.Write(static_cast<std::int32_t>(fixture.channels.size()));
    // These two counts are taken as given and not from the lists, so a fixture can state counts
    // its data does not match.
    writer.Write(fixture.vertexCount);
    writer.Write(fixture.faceCount);
    for (const MdFixtureChannel& channel : fixture.channels) {
      writer.Write(channel.kind);
      text(channel.name);
      text(channel.extraText);
      writer.Write(channel.valueType);
    }
    for (const float value : fixture.values) writer.Write(value);
    for (const MeshFace& face : fixture.faces) {
      writer.Write(face.c);
      writer.Write(face.b);
      writer.Write(face.a);
    }
    writer.Flush();
  }
  return {bytes.begin(), bytes.end()};
}

}  // namespace hyxel::testing
