// The mesh handle over both mesh formats.

#include "formats/meshes/mesh_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "formats/meshes/mesh_bin_reader.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// Opening judges the type, the direction and whether the file can be opened, not the content: one
// zero byte is enough for the BIN and MD handles. All four files exist, so the null answers for
// LWO and PXY come from their type alone. The second argument asks for writing, which MD does not
// offer.
TEST(MeshHandle, OpensOnlyTheTwoMeshFormats) {
  TempDir dir;
  for (const char* name : {"a.bin", "a.lwo", "a.md", "a.pxy"}) WriteFileBytes(dir.File(name), {0});
  EXPECT_NE(OpenMeshFile(dir.File("a.bin"), false, SEQ_MESH_BIN), nullptr);
  EXPECT_NE(OpenMeshFile(dir.File("a.md"), false, SEQ_MESH_MD), nullptr);
  EXPECT_EQ(OpenMeshFile(dir.File("a.lwo"), false, SEQ_MESH_LWO), nullptr);
  EXPECT_EQ(OpenMeshFile(dir.File("a.pxy"), false, SEQ_PARTICLE_PXY), nullptr);
  EXPECT_EQ(OpenMeshFile(dir.File("a.md"), true, SEQ_MESH_MD), nullptr);
  EXPECT_EQ(OpenMeshFile(dir.File("missing.bin"), false, SEQ_MESH_BIN), nullptr);
}

TEST(MeshHandle, TruncatesThePercentageTowardZero) {
  struct Case {
    float percentage;
    std::int32_t kept;  // of 100 faces
  };
  const Case cases[] = {{99.9f, 99}, {100.0f, 100}, {1e30f, 100},
                        {0.5f, 0},   {-1e30f, 0},   {std::numeric_limits<float>::quiet_NaN(), 100}};
  TempDir dir;
  const std::string path = dir.File("m.bin");
  testing::WriteMeshBinFixture(path, {3, 100, -1, false});
  for (const Case& c : cases) {
    // Each case opens its own handle, so no count can be left over from the case before.
    auto handle = OpenMeshFile(path, false, SEQ_MESH_BIN);
    ASSERT_EQ(ReadMeshFrame(handle.get(), c.percentage), 1);
    EXPECT_EQ(MeshKeptFaceCount(handle.get()), c.kept) << c.percentage;
    // Three indices belong to each kept face, so 99 faces give 297, while the file's own face
    // count stays at 100.
    EXPECT_EQ(MeshIndexCount(handle.get()), 3 * c.kept);
    EXPECT_EQ(MeshFileFaceCount(handle.get()), 100);
  }
}

TEST(MeshHandle, AnswersTheSameAccessorsForBothFormatsAfterClosing) {
  TempDir dir;
  const std::string binPath = dir.File("m.bin"), mdPath = dir.File("m.md");
  testing::WriteMeshBinFixture(binPath, {3, 1, -1, true});
  testing::MdFixture md;
  md.channels = {{0, "position", "", 6}, {0, "velocity", "", 6}};
  md.vertexCount = 3;
  // Each vertex takes six floats, position first and then velocity. Vertex 1 is 1, 0, 0 followed
  // by 1, 1, 2, the velocity expected from both formats below.
  md.values = {0, 0, 0, 1, 0, 2, 1, 0, 0, 1, 1, 2, 0, 1, 0, 1, 2, 2};
  md.faces = {{0, 1, 2}};
  md.faceCount = 1;
  WriteFileBytes(mdPath, testing::MdFileBytes(md));

  for (const auto& [path, type] :
       {std::pair{binPath, SEQ_MESH_BIN}, std::pair{mdPath, SEQ_MESH_MD}}) {
    auto handle = OpenMeshFile(path, false, type);
    ASSERT_EQ(ReadMeshFrame(handle.get(), 100.0f), 1) << MeshFileError(handle.get());
    EXPECT_EQ(handle->Type(), type);
    // Closing comes before the accessors, so they must answer from the frame held in memory.
    CloseMeshFile(handle.get());
    CloseMeshFile(handle.get());  // a second close does nothing
    EXPECT_EQ(MeshVertexCount(handle.get()), 3);
    EXPECT_EQ(MeshKeptFaceCount(handle.get()), 1);
    EXPECT_EQ(MeshVertexVelocity(handle.get(), 1), (std::array<float, 3>{1, 1, 2})) << path;
    // Index 3 is one past the last vertex and answers zeros.
    EXPECT_EQ(MeshVertexVelocity(handle.get(), 3), (std::array<float, 3>{}));
    ASSERT_NE(MeshFaceAt(handle.get(), 0), nullptr);
    EXPECT_EQ(MeshFaceAt(handle.get(), 0)->c, 2);
    EXPECT_EQ(MeshFaceAt(handle.get(), 1), nullptr);
    EXPECT_EQ(MeshFaceAt(handle.get(), -1), nullptr);
    EXPECT_EQ(MeshFilePath(handle.get()), path);
    // The accessors of one format answer null for a handle of the other.
    EXPECT_EQ(MeshBinVertexAt(handle.get(), 0) != nullptr, type == SEQ_MESH_BIN);
    EXPECT_EQ(MdVertexAt(handle.get(), 0) != nullptr, type == SEQ_MESH_MD);
    FreeMesh(std::move(handle));
  }
  EXPECT_EQ(MeshVertexCount(nullptr), 0);
  EXPECT_EQ(MeshFaceAt(nullptr, 0), nullptr);
  // A null handle makes reading and writing return 1, the same value as success, so the result
  // alone does not prove that a frame was read.
  EXPECT_EQ(ReadMeshFrame(nullptr, 100.0f), 1);
  EXPECT_EQ(WriteMeshFile(nullptr), 1);
  FreeMesh(nullptr);
}

TEST(MeshHandle, ReportsAFailedReadAndWritesThroughTheBinRecord) {
  TempDir dir;
  const std::string particles = dir.File("p.bin");
  WriteFileBytes(particles, {0xDA, 0xBA, 0xFA, 0x00, 0, 0, 0, 0});
  // Opening accepts this file although its magic is wrong; the refusal comes only with the read,
  // as result 0 and a reason.
  auto handle = OpenMeshFile(particles, false, SEQ_MESH_BIN);
  EXPECT_EQ(ReadMeshFrame(handle.get(), 100.0f), 0);
  EXPECT_NE(MeshFileError(handle.get()).find("not a mesh BIN file"), std::string::npos);

  const std::string out = dir.File("out.bin");
  auto writer = OpenMeshFile(out, true, SEQ_MESH_BIN);
  ASSERT_NE(writer, nullptr);
  // The cast relies on the handle having been opened as SEQ_MESH_BIN. The record must be filled
  // before WriteMeshFile is called.
  testing::FillMeshBin(static_cast<MeshBinReader&>(*writer).record(), {4, 2, 2, true});
  ASSERT_EQ(WriteMeshFile(writer.get()), 1) << MeshFileError(writer.get());
  // The writer is still alive and was not closed, so WriteMeshFile itself must leave a complete
  // file behind.
  auto reader = OpenMeshFile(out, false, SEQ_MESH_BIN);
  ASSERT_EQ(ReadMeshFrame(reader.get(), 100.0f), 1);
  EXPECT_EQ(MeshBinVertexAt(reader.get(), 3)->position[1], 3.5f);
}

}  // namespace
}  // namespace hyxel
