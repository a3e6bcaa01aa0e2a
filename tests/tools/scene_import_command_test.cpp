// hyxel import of an SD scene: the importer's dialog set from the flags, then the scene
// played frame by frame.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::HyxelRun;
using testing::RunHyxel;
using testing::SDFixture;

// Writes an SD scene to a temporary folder, imports it with `hyxel import --json` and compares the
// printed frames with values the fixture functions compute for the same scene. The tests build the
// scene a second time for those values, so it must come out the same on each call. Frames start at
// 10, so frame N is block N - 10 in the fixture calls. Lengths in the file are expected 100 times
// larger after import, while axis directions stay as they are.
SDFixture Scene() {
  SDFixture fixture;
  fixture.camera = true;
  fixture.firstFrame = 10;
  fixture.lastFrame = 50;
  fixture.objects = {{"rigid", 0, 3, 1, "/textures/rigid.png"}, {"wave", 1, 4, 2, ""}};
  return fixture;
}

class SceneImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteSDFixture(path, Scene()); }
  // Output that is not JSON gives a discarded value instead of an exception, because the last
  // argument of parse turns exceptions off.
  nlohmann::json Run(const std::string& flags, int expectedExit = 0) {
    const HyxelRun run = RunHyxel("import --json " + flags + " " + path);
    EXPECT_EQ(run.exitCode, expectedExit) << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
  }
  testing::TempDir dir;
  std::string path = dir.File("scene.sd");
};

TEST_F(SceneImportCommandTest, PlaysTheObjectsAndTheCamera) {
  const auto json = Run("--frames 20:21 --materials");
  ASSERT_EQ(json["frames"].size(), 2u);
  const auto& frame = json["frames"][0];
  EXPECT_EQ(frame["frame"], 20);
  ASSERT_EQ(frame["objects"].size(), 2u);
  // The rigid object sits at the file's matrix of frame 20 (block 10), offset x 100.
  const SDObjectFrame record = testing::SDFixtureObjectFrame(Scene(), 0, 10);
  // The import lists the objects in the reverse of the scene's order: rigid is fixture object 0
  // but entry 1 here.
  const auto& rigid = frame["objects"][1];
  EXPECT_EQ(rigid["name"], "rigid");
  // The matrix is rows of three floats, so index 9 starts the fourth row, the offset, and index 2
  // ends the x axis.
  EXPECT_DOUBLE_EQ(rigid["matrix"]["offset"][0].get<double>(), record.matrix[9] * 100.0);
  EXPECT_DOUBLE_EQ(rigid["matrix"]["xAxis"][2].get<double>(), record.matrix[2]);
  // The vertex-animated one by its world bounds.
  const std::vector<float> vertices = testing::SDFixtureVertices(Scene(), 1, 10);
  const auto& wave = frame["objects"][0];
  EXPECT_EQ(wave["name"], "wave");
  EXPECT_NEAR(wave["boundsMin"][0].get<double>(), vertices[0] * 100.0, 1e-6);
  // Four vertices make 12 floats, and index 11 is the last one's z. The check relies on that
  // vertex having the largest z, as the one above relies on vertex 0 having the smallest x.
  EXPECT_NEAR(wave["boundsMax"][2].get<double>(), vertices[11] * 100.0, 1e-6);
  const SDCameraFrame camera = testing::SDFixtureCameraFrame(10);
  EXPECT_DOUBLE_EQ(frame["camera"]["position"][1].get<double>(), camera.position[1] * 100.0);
  EXPECT_GT(frame["camera"]["focalLength"].get<double>(), 0.0);
  ASSERT_EQ(json["materials"].size(), 1u);
  EXPECT_EQ(json["materials"][0]["texture"], "/textures/rigid.png");
}

TEST_F(SceneImportCommandTest, FlagsChooseWhatIsImported) {
  const auto cameraOnly = Run("--camera --frames 10:10");
  EXPECT_TRUE(cameraOnly["frames"][0]["objects"].empty());
  EXPECT_TRUE(cameraOnly["frames"][0].contains("camera"));
  const auto objectsOnly = Run("--objects --no-uv --materials --frames 10:10");
  EXPECT_EQ(objectsOnly["frames"][0]["objects"].size(), 2u);
  EXPECT_FALSE(objectsOnly["frames"][0].contains("camera"));
  // --no-uv wins over --materials, which yields one material in the test above.
  EXPECT_TRUE(objectsOnly["materials"].empty());
  // Baking: nine keyed components per object, one key per file frame each.
  const auto baked = Run("--objects --bake --frames 10:11");
  ASSERT_EQ(baked["keys"].size(), 2u);
  for (const auto& object : baked["keys"]) {
    EXPECT_EQ(object["tracks"], 9);
    // 10 to 50 is 41 frames, so 9 * 41 = 369 keys: baking covers the whole file although --frames
    // asks for two.
    EXPECT_EQ(object["keys"], 9 * 41);
  }
}

TEST_F(SceneImportCommandTest, SaysWhyAFileDoesNotImport) {
  const HyxelRun missing = RunHyxel("import " + dir.File("missing.sd"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "hyxel: " + dir.File("missing.sd") + ": no such file\n");
}

}  // namespace
}  // namespace hyxel
