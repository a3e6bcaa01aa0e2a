// Reading and writing mesh BIN frames, and their bad inputs.

#include "formats/meshes/mesh_bin_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::MeshBinShape;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Null comes back only when the open fails; a record whose read fails is reported and still
// returned.
std::unique_ptr<MeshBinRecord> ReadFile(const std::string& path, int percentage = 100) {
  auto record = OpenMeshBinFile(path, false);
  EXPECT_NE(record, nullptr) << path;
  if (record == nullptr) return nullptr;
  EXPECT_EQ(ReadMeshBin(record.get(), percentage), 1) << record->error;
  return record;
}

// Copies instead of casting the pointer, since an offset into a byte vector carries no alignment
// guarantee. The word is in the host's byte order, which equals the file's on a little-endian
// machine.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word) {
  std::memcpy(bytes.data() + offset, &word, 4);
}

TEST(MeshBinFile, RoundTripsEveryChunkCombination) {
  // A weight count of -1 means no chunk A, while 0 still writes one. Chunk A holds its count N
  // and, per vertex, N - 1 weights and three texture floats: with N = 3 that is 5 floats, or 20
  // bytes. N = 1 and N = 0 both come to 12 bytes a vertex. Velocities add 12 bytes a vertex.
  struct Case {
    MeshBinShape shape;
    std::size_t fileSize;
  };
  // Eight words frame every file: magic, version, marker, V, F, chunk codes A and B, end.
  const Case cases[] = {
      {{0, 0, -1, false}, 32},                            // the empty mesh
      {{3, 1, -1, false}, 32 + 36 + 12},                  // no chunks
      {{3, 1, 3, true}, 32 + 36 + 12 + 4 + 3 * 20 + 36},  // both chunks
      {{4, 2, 1, false}, 32 + 48 + 24 + 4 + 4 * 12},      // one weight: none stored
      {{4, 2, 0, false}, 32 + 48 + 24 + 4 + 4 * 12},      // no weights
      {{5, 3, -1, true}, 32 + 60 + 36 + 60},              // velocities without chunk A
  };
  TempDir dir;
  for (const Case& c : cases) {
    // One path serves all cases, so a 156 byte file has to replace the 180 byte one before it
    // without leaving a tail.
    const std::string path = dir.File("mesh_00001.bin");
    testing::WriteMeshBinFixture(path, c.shape);
    EXPECT_EQ(std::filesystem::file_size(path), c.fileSize);
    MeshBinRecord expected;
    testing::FillMeshBin(expected, c.shape);
    const auto record = ReadFile(path);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, MESH_BIN_MAGIC);
    EXPECT_EQ(record->version, MESH_BIN_VERSION);
    EXPECT_EQ(record->vertexCount, c.shape.vertexCount);
    EXPECT_EQ(record->faceCount, c.shape.faceCount);
    EXPECT_EQ(record->keptFaceCount, c.shape.faceCount);
    EXPECT_EQ(record->indexCount, 3 * c.shape.faceCount);
    EXPECT_EQ(record->weightChunkCode, expected.weightChunkCode);
    EXPECT_EQ(record->velocityChunkCode, expected.velocityChunkCode);
    EXPECT_EQ(record->weightCount, expected.weightCount);
    ASSERT_EQ(record->vertices.size(), expected.vertices.size());
    for (std::size_t i = 0; i < expected.vertices.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record->vertices[i].position[k], expected.vertices[i].position[k]);
        EXPECT_EQ(record->vertices[i].texture[k], expected.vertices[i].texture[k]);
        EXPECT_EQ(record->vertices[i].velocity[k], expected.vertices[i].velocity[k]);
      }
    }
    ASSERT_EQ(record->weights.size(), expected.weights.size());
    for (std::size_t i = 0; i < expected.weights.size(); ++i) {
      // Not exact, because the last weight of a vertex is worked out from the others on reading.
      EXPECT_FLOAT_EQ(record->weights[i], expected.weights[i]);
    }
    ASSERT_EQ(record->faces.size(), expected.faces.size());
    for (std::size_t i = 0; i < expected.faces.size(); ++i) {
      EXPECT_EQ(record->faces[i].a, expected.faces[i].a);
      EXPECT_EQ(record->faces[i].b, expected.faces[i].b);
      EXPECT_EQ(record->faces[i].c, expected.faces[i].c);
    }
  }
}

TEST(MeshBinFile, StoresFacesReversedTextureSwappedAndImpliesTheLastWeight) {
  TempDir dir;
  const std::string path = dir.File("tri.bin");
  {
    auto record = OpenMeshBinFile(path, true);
    ASSERT_NE(record, nullptr);
    testing::FillMeshBin(*record, {3, 1, 3, false});
    record->vertices[0].texture[0] = 0.1f;
    record->vertices[0].texture[1] = 0.2f;
    record->vertices[0].texture[2] = 0.3f;
    // The third weight of the first row is 0 although 1 - 0.25 - 0.5 is 0.25, and that of the
    // second is 0 although 1 - 0.1 - 0.1 is 0.8. The values read back below therefore show that it
    // is implied and not stored.
    record->weights = {0.25f, 0.5f, 0.0f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(WriteMeshBin(record.get()), 1) << record->error;
  }
  const auto bytes = ReadFileBytes(path);
  const std::size_t faces = 16 + 36 + 4;
  // The face 0, 1, 2 lies in the file as 2, 1, 0; reading turns it round again, so a is 0 and c is
  // 2 below.
  EXPECT_EQ(WordAt(bytes, faces), 2u);
  EXPECT_EQ(WordAt(bytes, faces + 4), 1u);
  EXPECT_EQ(WordAt(bytes, faces + 8), 0u);
  const std::size_t firstVertex = faces + 12 + 4 + 4;  // after chunk code A and N
  float stored[4];
  std::memcpy(stored, bytes.data() + firstVertex, sizeof(stored));
  EXPECT_EQ(stored[0], 0.25f);
  EXPECT_EQ(stored[1], 0.5f);
  EXPECT_EQ(stored[2], 0.1f);  // u, then w, then v
  EXPECT_EQ(stored[3], 0.3f);
  EXPECT_EQ(WordAt(bytes, bytes.size() - 4), MESH_BIN_END_MARKER);

  const auto record = ReadFile(path);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->faces[0].a, 0);
  EXPECT_EQ(record->faces[0].c, 2);
  EXPECT_EQ(record->vertices[0].texture[1], 0.2f);
  EXPECT_EQ(record->vertices[0].texture[2], 0.3f);
  const auto weights = MeshBinVertexWeights(*record, 0);
  ASSERT_EQ(weights.size(), 3u);
  EXPECT_EQ(weights[2], 0.25f);
  EXPECT_FLOAT_EQ(MeshBinVertexWeights(*record, 1)[2], 0.8f);
  // Vertex 3 is one past the last of the three and gives an empty result.
  EXPECT_TRUE(MeshBinVertexWeights(*record, 3).empty());
}

TEST(MeshBinFile, KeepsTheFacesThePercentageSelects) {
  struct Case {
    int percentage;
    std::vector<std::int32_t> kept;  // first vertex of each kept face
  };
  // Above 100 counts as 100; zero or less keeps no face and is still a successful read.
  const Case cases[] = {
      {50, {0, 2, 4, 6, 8}},
      {100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {250, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {0, {}},
      {-5, {}},
  };
  TempDir dir;
  const std::string path = dir.File("ten.bin");
  testing::WriteMeshBinFixture(path, {12, 10, 2, true});
  for (const Case& c : cases) {
    const auto record = ReadFile(path, c.percentage);
    ASSERT_NE(record, nullptr);
    // faceCount stays what the file says, while keptFaceCount and indexCount follow the
    // percentage: at 50 they are 5 and 15.
    EXPECT_EQ(record->faceCount, 10);
    EXPECT_EQ(record->keptFaceCount, static_cast<std::int32_t>(c.kept.size()));
    EXPECT_EQ(record->indexCount, 3 * record->keptFaceCount);
    ASSERT_EQ(record->faces.size(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(record->faces[i].a, c.kept[i]);
    // Skipping faces must not disturb what follows them.
    EXPECT_EQ(record->vertices[11].velocity[1], 11.0f) << c.percentage;
    EXPECT_FLOAT_EQ(MeshBinVertexWeights(*record, 11)[1], 0.75f);
  }
}

// A frame read into the storage of a freed, longer one holds its own vertices, weights and
// faces only; one that fails holds none.
TEST(MeshBinFile, AShortFrameAfterALongOneHoldsItsOwnGeometryOnly) {
  TempDir dir;
  const std::string longFrame = dir.File("long.bin");
  const std::string shortFrame = dir.File("short.bin");
  const std::string cut = dir.File("cut.bin");
  testing::WriteMeshBinFixture(longFrame, {60'000, 120'000, 3, true});
  testing::WriteMeshBinFixture(shortFrame, {4, 2, 2, true});
  std::vector<std::uint8_t> bytes = ReadFileBytes(longFrame);
  // The velocities take 60,000 * 12 bytes before a 4 byte end marker, so the data ends after the
  // vertex positions, weights and faces, and a failed read has to give up all of them.
  bytes.resize(bytes.size() - 1000);  // inside the velocities
  WriteFileBytes(cut, bytes);
  MeshBinRecord expected;
  testing::FillMeshBin(expected, {4, 2, 2, true});

  // Freed right before the short read, so that any storage kept from the long frame is there for
  // the short one to take.
  FreeMeshBinFile(ReadFile(longFrame));
  const auto record = ReadFile(shortFrame);
  ASSERT_EQ(record->vertices.size(), 4u);
  ASSERT_EQ(record->weights.size(), 8u);
  ASSERT_EQ(record->faces.size(), 2u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&record->vertices[i], &expected.vertices[i], sizeof(MeshBinVertex)), 0);
  }
  EXPECT_EQ(std::memcmp(record->weights.data(), expected.weights.data(), 8 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(record->faces.data(), expected.faces.data(), 2 * sizeof(MeshFace)), 0);

  // Repeated because the short read may have taken the freed storage, and the failing read is to
  // meet used storage as well.
  FreeMeshBinFile(ReadFile(longFrame));
  auto failed = OpenMeshBinFile(cut, false);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(ReadMeshBin(failed.get(), 100), 0);
  EXPECT_TRUE(failed->vertices.empty());
  EXPECT_TRUE(failed->weights.empty());
  EXPECT_TRUE(failed->faces.empty());
  EXPECT_EQ(failed->keptFaceCount, 0);
}

TEST(MeshBinFile, RefusesEveryTruncation) {
  TempDir dir;
  const std::string good = dir.File("good.bin");
  // Has both chunks, so the cuts fall into each part of the format. The file is 32 + 48 + 24 + 4 +
  // 4 * 20 + 48 = 236 bytes; at 235 only a byte of the end marker is gone, and that must fail too.
  testing::WriteMeshBinFixture(good, {4, 2, 3, true});
  const auto bytes = ReadFileBytes(good);
  const std::string cut = dir.File("cut.bin");
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    WriteFileBytes(cut, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)});
    auto record = OpenMeshBinFile(cut, false);
    // Opening succeeds even for an empty file; it is the read that refuses.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ReadMeshBin(record.get(), 100), 0) << "size " << size;
    EXPECT_NE(record->error.find("file ends at byte " + std::to_string(size)), std::string::npos)
        << record->error;
    EXPECT_TRUE(record->vertices.empty());
    EXPECT_TRUE(record->faces.empty());
  }
}

TEST(MeshBinFile, RefusesCountsAndIndicesTheFileCannotHold) {
  // Layout of a {3 vertices, 1 face, 2 weights, velocity} file.
  constexpr std::size_t kVertexCount = 12, kFaceCount = 16 + 36, kFaces = kFaceCount + 4;
  constexpr std::size_t kWeightCount = kFaces + 12 + 4;
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint32_t word;
    const char* reason;
  };
  // Stored faces are reversed, so the word at kFaces is the face's c and the next one its b. As
  // signed numbers 0xFFFFFFFE is -2, while the huge counts are positive, so those are caught by
  // the bytes they need and not by their sign.
  const Case cases[] = {
      {"particle magic", 0, 0x00FABADAu,
       "not a mesh BIN file: magic 0x00FABADA, expected 0xDADADADA (at byte 0)"},
      {"negative vertices", kVertexCount, 0xFFFFFFFFu, "negative vertex count -1"},
      {"huge vertices", kVertexCount, 0x7FFFFFFFu, "the positions of 2147483647 vertices needs"},
      {"negative faces", kFaceCount, 0x80000000u, "negative face count"},
      {"huge faces", kFaceCount, 100000000u, "100000000 faces needs"},
      {"index past the vertices", kFaces + 4, 3u, "face 0 refers to vertex 3, but the mesh has 3"},
      {"negative index", kFaces, 0xFFFFFFFEu, "face 0 refers to vertex -2"},
      {"negative weights", kWeightCount, 0xFFFFFFFFu, "negative weight count"},
      {"huge weights", kWeightCount, 0x7FFFFFFFu, "the weights and texture of 3 vertices needs"},
  };
  TempDir dir;
  const std::string good = dir.File("good.bin");
  testing::WriteMeshBinFixture(good, {3, 1, 2, true});
  const auto bytes = ReadFileBytes(good);
  // Guards the offsets above: if the layout moved, the cases would spoil other words than they
  // name.
  ASSERT_EQ(WordAt(bytes, kWeightCount), 2u);
  const std::string bad = dir.File("bad.bin");
  for (const Case& c : cases) {
    auto changed = bytes;
    PutWord(changed, c.offset, c.word);
    WriteFileBytes(bad, changed);
    auto record = OpenMeshBinFile(bad, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ReadMeshBin(record.get(), 100), 0) << c.name;
    EXPECT_NE(record->error.find(c.reason), std::string::npos) << c.name << ": " << record->error;
  }
  // The bad index is reported at its face's byte.
  auto changed = bytes;
  // The wrong word is at byte 60, but the error names byte 56, where its face starts.
  PutWord(changed, kFaces + 4, 7u);
  WriteFileBytes(bad, changed);
  auto record = OpenMeshBinFile(bad, false);
  EXPECT_EQ(ReadMeshBin(record.get(), 50), 0);
  EXPECT_NE(record->error.find("(at byte " + std::to_string(kFaces) + ")"), std::string::npos)
      << record->error;
}

TEST(MeshBinFile, AFailedWriteLeavesTheExistingFileAsItWas) {
  struct Case {
    const char* name;
    void (*spoil)(MeshBinRecord&);
    const char* reason;
  };
  // Each case makes the record contradict itself: 5 vertices counted against 3 held, 2 faces
  // against 1, 5 weights left of 3 * 2, or an index 3 where vertices end at 2. The write has to
  // notice before the target is replaced.
  const Case cases[] = {
      {"vertex count", [](MeshBinRecord& r) { r.vertexCount = 5; }, "vertexCount 5"},
      {"face count", [](MeshBinRecord& r) { r.faceCount = 2; }, "faceCount 2"},
      {"weights", [](MeshBinRecord& r) { r.weights.pop_back(); }, "weightCount 2"},
      {"face index", [](MeshBinRecord& r) { r.faces[0].b = 3; }, "face 0 refers to vertex 3"},
  };
  TempDir dir;
  const std::string path = dir.File("keep.bin");
  WriteFileBytes(path, {1, 2, 3});
  for (const Case& c : cases) {
    auto record = OpenMeshBinFile(path, true);
    ASSERT_NE(record, nullptr);
    testing::FillMeshBin(*record, {3, 1, 2, true});
    c.spoil(*record);
    EXPECT_EQ(WriteMeshBin(record.get()), 0) << c.name;
    EXPECT_NE(record->error.find(c.reason), std::string::npos) << c.name << ": " << record->error;
  }
  // A prepared write that is closed unwritten is abandoned too.
  auto record = OpenMeshBinFile(path, true);
  ASSERT_NE(record, nullptr);
  CloseMeshBinFile(record.get());
  EXPECT_EQ(WriteMeshBin(record.get()), 0);
  EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  // Only keep.bin may be in the folder: neither the failed writes nor the closed one may leave
  // another file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(MeshBinFile, OpenRefusesMissingFilesAndOverlongPaths) {
  TempDir dir;
  EXPECT_EQ(OpenMeshBinFile(dir.File("missing.bin"), false), nullptr);
  // This and the next are opened for writing, where a missing file is no obstacle: one fails on
  // its 600 character name, the other because its folder does not exist.
  EXPECT_EQ(OpenMeshBinFile(dir.File(std::string(600, 'a')), true), nullptr);
  EXPECT_EQ(OpenMeshBinFile(dir.File("no/such/folder.bin"), true), nullptr);
}

TEST(MeshBinFile, TellsMeshFromParticleFilesByTheirFirstWord) {
  TempDir dir;
  const std::string mesh = dir.File("mesh.bin"), particles = dir.File("particles.bin");
  // Both files start with the byte 0xDA, so one byte does not tell them apart. Neither is a
  // complete file, so the answer has to come from the start alone.
  WriteFileBytes(mesh, {0xDA, 0xDA, 0xDA, 0xDA, 0});
  WriteFileBytes(particles, {0xDA, 0xBA, 0xFA, 0x00, 0});
  EXPECT_TRUE(IsMeshBinFile(mesh));
  EXPECT_FALSE(IsMeshBinFile(particles));
  EXPECT_FALSE(IsMeshBinFile(dir.File("missing.bin")));
}

}  // namespace
}  // namespace hyxel
