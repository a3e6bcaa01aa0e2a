// `hyxel import` playing a mesh sequence through the mesh importer.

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

// Writes numbered mesh frames, plays them with `hyxel import`, and checks what the importer
// reports for each frame. The first test varies the vertex count, face count and velocity from
// frame to frame, so data left over from an earlier frame would show. The second test covers the
// failures: a frame that cannot be read, and a parameter the importer does not have.
TEST(MeshImportCommandTest, PlaysTheSequenceWithCountsBoundsAndTags) {
  testing::TempDir dir;
  for (int frame = 1; frame <= 3; ++frame) {
    testing::WriteMeshBinFixture(
        dir.File("wave_000" + std::to_string(frame) + ".bin"),
        {.vertexCount = 2 + frame, .faceCount = frame, .weightCount = 2, .velocity = frame != 2});
  }
  // Playback starts from the file of frame 2, but --frames decides the range, so frame 1 is loaded
  // too.
  const auto run =
      RunHyxel("import " + dir.File("wave_0002.bin") + " --frames 1:4 --set MI_SCALE=0.5 --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json frames = json::parse(run.out)["frames"];
  // Frame 4 has no file and still gets an entry, an empty one.
  ASSERT_EQ(frames.size(), 4u);
  for (int f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    const json& frame = frames[f - 1];
    EXPECT_EQ(frame["loadedFile"], dir.File("wave_000" + std::to_string(f) + ".bin"));
    EXPECT_EQ(frame["pointCount"], 2 + f);
    EXPECT_EQ(frame["polygonCount"], f);
    // Vertex i sits at (i, i + 0.5, -i) in the file; 100 x 0.5 host units each.
    EXPECT_EQ(frame["boundsMin"], json::array({0.0, 25.0, -50.0 * (1 + f)}));
    // Frame 3 has vertices 0 to 4. The last one, (4, 4.5, -4) in the file, becomes (200, 225,
    // -200), while vertex 0 supplies the 0 in x and z and the lowest y, 25.
    EXPECT_EQ(frame["boundsMax"], json::array({50.0 * (1 + f), 50.0 * (1 + f) + 25.0, 0.0}));
    EXPECT_EQ(frame["uvTag"], "HX_Mesh_UV");
  }
  EXPECT_EQ(frames[0]["vertexMaps"],
            json::array({"HX_Mesh_SpeedX", "HX_Mesh_SpeedY", "HX_Mesh_SpeedZ", "HX_Mesh_Weight_1",
                         "HX_Mesh_Weight_2"}));
  // Frame 2 was written without velocity, so the speed maps of frame 1 must be gone.
  EXPECT_EQ(frames[1]["vertexMaps"], json::array({"HX_Mesh_Weight_1", "HX_Mesh_Weight_2"}));
  EXPECT_EQ(frames[3]["loadedFile"], "");  // past the range
  EXPECT_EQ(frames[3]["pointCount"], 0);
}

TEST(MeshImportCommandTest, NamesTheFileOfAFrameThatDoesNotLoad) {
  testing::TempDir dir;
  testing::WriteMeshBinFixture(dir.File("wave_0001.bin"), {});
  const std::string bad = dir.File("wave_0002.bin");
  testing::WriteFileBytes(bad, {0xDA, 0xDA, 0xDA, 0xDA, 1});
  // No --frames is given, yet the run goes on to frame 2, found from the name of the first file.
  const auto run = RunHyxel("import " + dir.File("wave_0001.bin"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hyxel: frame 2: " + bad + ": "), std::string::npos) << run.err;

  const auto refused = RunHyxel("import " + dir.File("wave_0001.bin") + " --set MI_NOPE=1");
  // A wrong parameter is a usage error with exit code 2, whereas a frame that does not load gives
  // 1.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("the mesh importer has no such parameter"), std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace hyxel
