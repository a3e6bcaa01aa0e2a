// `hyxel info`, `dump` and `check` on mesh frames.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using nlohmann::json;
using testing::RunHyxel;
using testing::TempDir;

// Writes small mesh BIN and MD files, runs hyxel on them, and compares the JSON or the error text
// with numbers worked out from the fixtures. RunJson serves the cases that should succeed: it
// reports a non-zero exit code with the program's error text and then returns an empty object,
// because parsing the missing output would throw. The damaged files go through RunHyxel directly,
// since there the exit code and the error line are the result.
json RunJson(const std::string& arguments) {
  const auto run = RunHyxel(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.exitCode == 0 ? json::parse(run.out) : json::object();
}

TEST(MeshCommandsTest, InfoAndDumpShowMeshBinFrames) {
  TempDir dir;
  const std::string path = dir.File("mesh_0001.bin");  // same extension as particle BIN
  testing::WriteMeshBinFixture(path, {6, 10, 3, true});
  const json info = RunJson("info --json " + path);
  EXPECT_EQ(info["format"], "mesh BIN");
  EXPECT_EQ(info["magic"], "0xDADADADA");
  EXPECT_EQ(info["vertexCount"], 6);
  EXPECT_EQ(info["faceCount"], 10);
  EXPECT_EQ(info["keptFaceCount"], 10);
  EXPECT_EQ(info["weightCount"], 3);
  EXPECT_EQ(info["velocityChunkCode"], "0xCCCCCC11");
  EXPECT_FALSE(info.contains("vertices"));

  const json dump = RunJson("dump --json --percent 50 --limit 2 " + path);
  // Half of the 10 faces leaves 5, and 5 x 3 corners gives 15 indices. --limit shortens only the
  // printed lists, not these counts.
  EXPECT_EQ(dump["keptFaceCount"], 5);
  EXPECT_EQ(dump["indexCount"], 15);
  ASSERT_EQ(dump["faces"].size(), 2u);
  // Face i of the fixture starts at vertex i, so the second kept face is face 2 of the file:
  // thinning takes every second face.
  EXPECT_EQ(dump["faces"][1], (json{{"a", 2}, {"b", 3}, {"c", 4}}));
  ASSERT_EQ(dump["vertices"].size(), 2u);
  // Vertices are not thinned with the faces: entry 1 is still vertex 1 of the file.
  const json& vertex = dump["vertices"][1];
  EXPECT_EQ(vertex["position"], (json{1.0, 1.5, -1.0}));
  EXPECT_EQ(vertex["texture"], (json{0.125, 0.25, 0.75}));
  EXPECT_EQ(vertex["velocity"], (json{1.0, 1.0, 2.0}));
  ASSERT_EQ(vertex["weights"].size(), 3u);
}

TEST(MeshCommandsTest, InfoAndDumpShowMdChannels) {
  TempDir dir;
  const std::string path = dir.File("surface_0001.md");
  testing::MdFixture md;
  md.channels = {{0, "position", "", 6}, {0, "pressure", "Pa", 4}, {99, "spin", "", 4}};
  md.vertexCount = 3;
  // Five floats per vertex, in channel order: three for position, one for pressure, one for spin.
  // Vertex 2 is therefore 0, 1, 0, 3.5, 9.
  md.values = {0, 0, 0, 1.5f, 9, 1, 0, 0, 2.5f, 9, 0, 1, 0, 3.5f, 9};
  md.faces = {{0, 1, 2}};
  md.faceCount = 1;
  testing::WriteFileBytes(path, testing::MdFileBytes(md));
  const json dump = RunJson("dump --json " + path);
  EXPECT_EQ(dump["format"], "MD mesh");
  EXPECT_EQ(dump["name"], "surface");
  EXPECT_EQ(dump["channelCount"], 3);
  ASSERT_EQ(dump["channels"].size(), 3u);
  EXPECT_EQ(dump["channels"][1],
            (json{{"kind", 10}, {"name", "pressure"}, {"extraText", "Pa"}, {"valueType", 4}}));
  ASSERT_EQ(dump["vertices"].size(), 3u);
  // The comparison is exact, so the spin value 9 must be stepped over and left out, though its
  // channel is still counted.
  EXPECT_EQ(dump["vertices"][2], (json{{"position", {0.0, 1.0, 0.0}}, {"pressure", 3.5}}));
  EXPECT_EQ(dump["faces"][0], (json{{"a", 0}, {"b", 1}, {"c", 2}}));
}

TEST(MeshCommandsTest, BadMeshFilesGiveOneLineAndExitCodeOne) {
  TempDir dir;
  const std::string bin = dir.File("cut.bin"), md = dir.File("cut.md");
  testing::WriteMeshBinFixture(bin, {3, 1, -1, false});
  auto bytes = testing::ReadFileBytes(bin);
  // Positions start at byte 16 and need 3 x 12 = 36 bytes, up to byte 52, so a cut at 30 falls
  // inside them.
  bytes.resize(30);
  testing::WriteFileBytes(bin, bytes);
  testing::MdFixture fixture;
  fixture.channels = {{0, "velocity", "", 6}};
  fixture.vertexCount = 2;
  // Two vertices of three floats need 24 bytes; these three values supply 12.
  fixture.values = {1, 2, 3};
  testing::WriteFileBytes(md, testing::MdFileBytes(fixture));
  struct Case {
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {bin, "hyxel: " + bin +
                ": mesh BIN: the positions of 3 vertices needs 36 bytes at byte 16, "
                "but the file ends at byte 30\n"},
      {md, "hyxel: " + md + ": MD mesh: the channel values of 2 vertices needs 24 bytes"},
  };
  for (const Case& c : cases) {
    const auto run = RunHyxel("check " + c.file);
    EXPECT_EQ(run.exitCode, 1);
    // Only the start is compared, as the MD case leaves out the end of its message.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace hyxel
