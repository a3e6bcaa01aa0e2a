// hyxel info, dump and check on SD scene files.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::HyxelRun;
using testing::RunHyxel;
using testing::SDFixture;

// Writes small SD scenes with the fixture functions, runs `hyxel info`, `dump` and `check` on them
// and compares what is printed with the values that went in. Standard output and standard error
// are kept apart, so JSON is parsed from the first alone while error texts are looked for in the
// second. Damaged files are made by writing a whole scene, reading its bytes back and cutting
// them. Text that is not JSON parses to a discarded value instead of throwing.
nlohmann::json Json(const HyxelRun& run) {
  return nlohmann::json::parse(run.out, nullptr, false);
}

// Four frames numbered from 1, so frame N is block N - 1 in the fixture calls. The number after
// each name sets the mode: Box with 0 is shown as "matrix", Goo with 1 as "vertex". The version
// decides whether a single frame can be read by its number.
SDFixture Scene(float version) {
  SDFixture fixture;
  fixture.version = version;
  fixture.camera = true;
  fixture.firstFrame = 1;
  fixture.lastFrame = 4;
  fixture.objects = {{"Box", 0, 3, 1, "box.png"}, {"Goo", 1, 2, 1, ""}};
  return fixture;
}

TEST(SDInspectTest, InfoShowsTheHeaderObjectsAndCamera) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  testing::WriteSDFixture(path, Scene(6.0f));
  const HyxelRun run = RunHyxel("info --json " + path);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = Json(run);
  EXPECT_EQ(json["format"], "SD scene");
  EXPECT_EQ(json["version"], 6.0);
  EXPECT_EQ(json["objectCount"], 2);
  EXPECT_EQ(json["lastFrame"], 4);
  // Compares the whole object, so a missing, changed or additional key fails.
  EXPECT_EQ(json["objects"][0],
            nlohmann::json::parse(R"({"name": "Box", "mode": "matrix", "vertexCount": 3,
                                      "triangleCount": 1, "texturePath": "box.png"})"));
  EXPECT_EQ(json["objects"][1]["mode"], "vertex");
  EXPECT_EQ(json["camera"]["fieldOfView"], 0.75);
  // A float 0.0001 widened to double is about 0.0000999999975 and would not equal this literal, so
  // the number has to be printed with the float's short digits.
  EXPECT_EQ(json["camera"]["nearClip"], 0.0001);  // the float's own digits
  // Without --frame only header data is shown.
  EXPECT_FALSE(json.contains("frames"));

  const HyxelRun text = RunHyxel("info " + path);
  EXPECT_NE(text.out.find("version: 6.0\n"), std::string::npos) << text.out;
}

TEST(SDInspectTest, FrameAndObjectReadOneFrameStraightFromItsBlock) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  const SDFixture fixture = Scene(6.0f);
  testing::WriteSDFixture(path, fixture);

  // The parsed document is a temporary, so the entry is copied out of it by plain `auto`; a
  // reference would dangle after this line.
  const auto frame = Json(RunHyxel("info --json --frame 3 " + path))["frame"];
  EXPECT_EQ(frame["frameNumber"], 3);
  ASSERT_EQ(frame["objects"].size(), 2u);
  EXPECT_EQ(frame["objects"][1]["name"], "Goo");
  EXPECT_EQ(frame["objects"][1]["matrix"][4],
            testing::SDFixtureObjectFrame(fixture, 1, 2).matrix[4]);
  // The fixture's vertices are one flat list: vertex 1, component 0 is index 1 * 3 + 0 = 3. Frame
  // 3 is block 2.
  EXPECT_EQ(frame["objects"][1]["vertices"][1][0], testing::SDFixtureVertices(fixture, 1, 2)[3]);
  // Box moves by its matrix alone, so its frame entry carries no vertices.
  EXPECT_FALSE(frame["objects"][0].contains("vertices"));
  EXPECT_EQ(frame["camera"]["roll"], testing::SDFixtureCameraFrame(2).roll);

  const auto object = Json(RunHyxel("info --json --object Box --frame 4 " + path))["objectFrame"];
  EXPECT_EQ(object["frame"], 4);
  EXPECT_EQ(object["objectIndex"], 0);
  EXPECT_EQ(object["position"][2], testing::SDFixtureObjectFrame(fixture, 0, 3).position[2]);

  struct Case {
    const char* arguments;
    const char* error;
  };
  // Frames 5 and 0 lie just outside either end of 1 to 4, one asked for with an object and one
  // without. Case is spelled out on each entry because a range-for cannot deduce a type from bare
  // braces.
  for (const Case& c :
       {Case{"--frame 5", "SD scene: frame 5 is outside the file's frames 1 to 4"},
        Case{"--object Nope", "SD scene: no object named \"Nope\""},
        Case{"--object Box --frame 0", "frame 0 is outside the file's frames 1 to 4"}}) {
    SCOPED_TRACE(c.arguments);
    const HyxelRun run = RunHyxel(std::string("info ") + c.arguments + " " + path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST(SDInspectTest, OlderVersionsAreShownAndReadInOrderButNotByFrame) {
  testing::TempDir dir;
  const std::string path = dir.File("old.sd");
  testing::WriteSDFixture(path, Scene(5.0f));
  const HyxelRun info = RunHyxel("dump --json " + path);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const auto json = Json(info);
  EXPECT_EQ(json["version"], 5.0);
  ASSERT_EQ(json["frames"].size(), 4u);
  EXPECT_EQ(json["frames"][3]["frameNumber"], 4);
  // check accepts the older version too, so only the request for a chosen frame below is refused.
  EXPECT_EQ(RunHyxel("check " + path).exitCode, 0);

  const HyxelRun frame = RunHyxel("info --frame 2 " + path);
  EXPECT_EQ(frame.exitCode, 1);
  EXPECT_EQ(frame.err, "hyxel: " + path +
                           ": SD scene: frames can only be read in order in a file of version "
                           "5.0; reading a chosen frame needs version 6.0\n");
}

TEST(SDInspectTest, CheckReadsEveryFrameBlock) {
  testing::TempDir dir;
  const std::string good = dir.File("good.sd");
  const std::string bad = dir.File("bad.sd");
  testing::WriteSDFixture(good, Scene(6.0f));
  auto bytes = testing::ReadFileBytes(good);
  // The reported read starts 6 bytes before the new end, which is 16 bytes before the old one. It
  // needs 12 bytes and finds 6.
  bytes.resize(bytes.size() - 10);  // the last block is short
  testing::WriteFileBytes(bad, bytes);
  EXPECT_EQ(RunHyxel("info " + bad).exitCode, 0);  // the headers are whole

  // One bad file makes the exit code 1, yet the good one is still reported as ok on standard
  // output.
  const HyxelRun run = RunHyxel("check " + good + " " + bad);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(good + ": ok (SD scene)"), std::string::npos) << run.out;
  EXPECT_NE(
      run.err.find("hyxel: " + bad +
                   ": SD scene: frame block 3 (frame 4): camera frame needs 12 bytes at byte " +
                   std::to_string(bytes.size() - 6) + ", but the file ends at byte " +
                   std::to_string(bytes.size())),
      std::string::npos)
      << run.err;
}

TEST(SDInspectTest, ObjectNamesReachTheTerminalWithTheirControlCharactersEscaped) {
  testing::TempDir dir;
  SDFixture fixture = Scene(6.0f);
  fixture.camera = false;
  // The name holds the escape character 0x1B, which starts a terminal control sequence, and the
  // bell 0x07. Shown raw, they would act on the user's terminal.
  fixture.objects[1].name = "\x1B[2JGoo\a";
  const std::string path = dir.File("odd.sd");
  testing::WriteSDFixture(path, fixture);
  auto bytes = testing::ReadFileBytes(path);
  const std::string name = fixture.objects[1].name;
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  // Stops the test when the name is not found, since the erase below would otherwise start beyond
  // the end of the vector.
  ASSERT_NE(at, bytes.end());
  bytes.erase(at + 60, bytes.end());  // the file ends inside Goo's geometry
  testing::WriteFileBytes(dir.File("cut.sd"), bytes);
  for (const std::string file : {"odd.sd", "cut.sd"}) {
    SCOPED_TRACE(file);
    // The whole file goes through info and the cut one through check, so the name is tested both
    // in a normal listing and in an error message.
    const HyxelRun run = RunHyxel((file == "odd.sd" ? "info " : "check ") + dir.File(file));
    // Joined so that the checks hold for whichever stream carries the name.
    const std::string shown = run.out + run.err;
    EXPECT_NE(shown.find("\\x1B[2JGoo\\x07"), std::string::npos) << shown;
    // Looks for either raw character anywhere; line breaks are allowed.
    EXPECT_EQ(shown.find_first_of("\x1B\a"), std::string::npos);
  }
}

}  // namespace
}  // namespace hyxel
