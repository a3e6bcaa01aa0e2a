#pragma once
// Mesh frames built in code for tests and benchmarks: a mesh BIN record filled with
// recognisable values, and MD file bytes written from a plain description (nothing in the
// library writes MD).

#include <cstdint>
#include <string>
#include <vector>

#include "formats/meshes/mesh_bin_file.h"

namespace hyxel::testing {

struct MeshBinShape {
  std::int32_t vertexCount = 3;
  std::int32_t faceCount = 1;
  std::int32_t weightCount = -1;  // negative: no weight-and-texture chunk
  bool velocity = false;
};

// Fills a record for writing: vertex i at (i, i + 0.5, -i), texture (i/8, 1/4, 3/4),
// velocity (1, i, 2), weights 1/(2N)..., face f = (f, f+1, f+2) modulo the vertex count.
void FillMeshBin(MeshBinRecord& record, const MeshBinShape& shape);

// Writes FillMeshBin's frame to `path` through the library's writer; throws on failure.
void WriteMeshBinFixture(const std::string& path, const MeshBinShape& shape);

struct MdFixtureChannel {
  std::int32_t kind = 0;
  std::string name;
  std::string extraText;
  std::int32_t valueType = 4;
};

struct MdFixture {
  std::uint16_t version = 1;
  std::string name = "surface";
  std::vector<MdFixtureChannel> channels;
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;
  std::vector<float> values;    // every vertex's channel values, in file order
  std::vector<MeshFace> faces;  // in memory order; stored c, b, a
};

std::vector<std::uint8_t> MdFileBytes(const MdFixture& fixture);

}  // namespace hyxel::testing
