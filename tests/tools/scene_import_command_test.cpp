// hyxel import of an SD scene: the importer's dialog set from the flags, then the scene
// played frame by frame.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>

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

TEST_F(SceneImportCommandTest, ACameraFollowsAVertexAnimatedFirstObjectFrameByFrame) {
  // No camera block: the camera takes object 0's record of every block, and object 0 carries
  // its vertices after the record.
  SDFixture fixture = Scene();
  fixture.camera = false;
  std::swap(fixture.objects[0], fixture.objects[1]);
  testing::WriteSDFixture(path, fixture);
  const HyxelRun run = RunHyxel("import --json --camera --frames 10:12 " + path);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto json = nlohmann::json::parse(run.out);
  for (std::int32_t k = 0; k <= 2; ++k) {
    const SDObjectFrame record = testing::SDFixtureObjectFrame(fixture, 0, k);
    const auto& position = json["frames"][k]["camera"]["position"];
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(position[c].get<double>(), record.matrix[9 + c] * 100.0) << k;
    }
  }
}

TEST_F(SceneImportCommandTest, AFrameThatDoesNotReadFailsTheImport) {
  // Block 1's record of one object claims a name far longer than the file. Object 0's is
  // what the camera follows, so the import itself fails; object 1's only the reader reads,
  // when frame 11 plays.
  SDFixture fixture = Scene();
  fixture.camera = false;
  fixture.objects[1].vertexAnimated = 0;
  const std::size_t b0 = 83 + (29 + 5 + 19 + 36 + 64) + (29 + 4 + 48 + 128);
  const std::size_t rigidRecord = 172 + 5, bs = 4 + rigidRecord + (172 + 4);
  const struct {
    std::size_t record;
    std::string said;
  } cases[] = {{b0 + bs + 4, "Can not read SD file " + path + ": "},
               {b0 + bs + 4 + rigidRecord, "frame 11: " + path + ": frame 11: object \"wave\""}};
  for (const auto& c : cases) {
    testing::WriteSDFixture(path, fixture);
    std::vector<std::uint8_t> bytes = testing::ReadFileBytes(path);
    const std::int32_t huge = 1000000;
    std::memcpy(bytes.data() + c.record, &huge, sizeof huge);
    testing::WriteFileBytes(path, bytes);
    for (const char* command :
         {"import --frames 10:11 ", "preview --frames 10:11 --out f_#.png "}) {
      const HyxelRun run = RunHyxel(command + path, dir.path().string());
      EXPECT_EQ(run.exitCode, 1) << command << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << command << run.err;
    }
  }
}

TEST_F(SceneImportCommandTest, EverySceneTheExporterWritesImportsAgain) {
  // Matrices or vertices, with a camera block or without one (the camera then follows the
  // first object, vertex-animated or not).
  for (const char* flags : {"", "--vertices", "--camera 0", "--vertices --camera 0"}) {
    SCOPED_TRACE(flags);
    const std::string out = dir.File("out.sd");
    const HyxelRun exported = RunHyxel("export sd " + path + " " + out + " " + flags);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const HyxelRun imported = RunHyxel("import --json --frames 10:50 " + out);
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    const auto json = nlohmann::json::parse(imported.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    ASSERT_EQ(json["frames"].size(), 41u);
    EXPECT_EQ(json["frames"][40]["objects"].size(), 2u);
    EXPECT_TRUE(json["frames"][40].contains("camera"));
  }
}

TEST_F(SceneImportCommandTest, SaysWhyAFileDoesNotImport) {
  const HyxelRun missing = RunHyxel("import " + dir.File("missing.sd"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "hyxel: " + dir.File("missing.sd") + ": no such file\n");
}

}  // namespace
}  // namespace hyxel
