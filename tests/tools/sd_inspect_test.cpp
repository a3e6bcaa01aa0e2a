// hyxel info, dump and check on SD scene files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::SDFixture;

// Checks `hyxel info`, `dump` and `check` on SD scenes through a runner of its own that reads the
// program's output from a pipe. Standard output and standard error arrive in one string, so a test
// sees that a message was printed but not on which stream. It also means that JSON parses only if
// nothing at all is written to standard error. Each test writes its scene with the fixture
// functions, runs the program and compares the result with the fixture's values. An exit code of
// -1 means the program did not run or did not end normally.
struct HyxelRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// The arguments reach a shell as they are, so spaces separate them and a path containing spaces
// needs quotes.
HyxelRun RunHyxel(const std::string& arguments) {
  HyxelRun run;
  const char* binaryDir = std::getenv("HYXEL_BINARY_DIR");
  // Leaves the exit code at -1 and puts the reason in the output, which the tests print when an
  // expectation fails.
  if (binaryDir == nullptr) {
    run.output = "HYXEL_BINARY_DIR is not set (run the tests through ctest)";
    return run;
  }
  const std::string command = std::string(binaryDir) + "/tools/hyxel/hyxel " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  // The exit code is still -1 here and the output empty.
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until the program closes its end of the pipe. Appending by count keeps zero bytes and
  // never relies on a terminator in the buffer.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    run.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code itself: on Linux, exit code 1 arrives as 256.
  // A program ended by a signal has no exit code and gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The last argument turns exceptions off, so a run that printed an error gives a discarded value.
nlohmann::json Json(const HyxelRun& run) {
  return nlohmann::json::parse(run.output, nullptr, false);
}

// The tests depend on these numbers: frames 1 to 4 are blocks 0 to 3, Box is object 0 and carries
// no vertices in its frames, and Goo is object 1 with two vertices in each frame.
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
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto json = Json(run);
  EXPECT_EQ(json["format"], "SD scene");
  EXPECT_EQ(json["version"], 6.0);
  EXPECT_EQ(json["objectCount"], 2);
  EXPECT_EQ(json["lastFrame"], 4);
  // Equality covers all the keys, so a field added to the output has to be added here too.
  EXPECT_EQ(json["objects"][0],
            nlohmann::json::parse(R"({"name": "Box", "mode": "matrix", "vertexCount": 3,
                                      "triangleCount": 1, "texturePath": "box.png"})"));
  EXPECT_EQ(json["objects"][1]["mode"], "vertex");
  EXPECT_EQ(json["camera"]["fieldOfView"], 0.75);
  EXPECT_EQ(json["camera"]["nearClip"], 0.0001);  // the float's own digits
  EXPECT_FALSE(json.contains("frames"));

  const HyxelRun text = RunHyxel("info " + path);
  // The text form keeps the decimal, and the line break in the pattern rules out further digits
  // after 6.0.
  EXPECT_NE(text.output.find("version: 6.0\n"), std::string::npos) << text.output;
}

TEST(SDInspectTest, FrameAndObjectReadOneFrameStraightFromItsBlock) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  const SDFixture fixture = Scene(6.0f);
  testing::WriteSDFixture(path, fixture);

  // Plain `auto` copies the entry before the temporary document is destroyed.
  const auto frame = Json(RunHyxel("info --json --frame 3 " + path))["frame"];
  EXPECT_EQ(frame["frameNumber"], 3);
  ASSERT_EQ(frame["objects"].size(), 2u);
  EXPECT_EQ(frame["objects"][1]["name"], "Goo");
  // The fixture counts blocks from 0, so frame 3 is asked for as 2, and frame 4 further down as 3.
  EXPECT_EQ(frame["objects"][1]["matrix"][4],
            testing::SDFixtureObjectFrame(fixture, 1, 2).matrix[4]);
  // Index 3 is the x of the second vertex, as each vertex takes three floats in the fixture's
  // list.
  EXPECT_EQ(frame["objects"][1]["vertices"][1][0], testing::SDFixtureVertices(fixture, 1, 2)[3]);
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
  // The texts are searched for within the output, so the program may put its name and the file's
  // path in front of them.
  for (const Case& c :
       {Case{"--frame 5", "SD scene: frame 5 is outside the file's frames 1 to 4"},
        Case{"--object Nope", "SD scene: no object named \"Nope\""},
        Case{"--object Box --frame 0", "frame 0 is outside the file's frames 1 to 4"}}) {
    SCOPED_TRACE(c.arguments);
    const HyxelRun run = RunHyxel(std::string("info ") + c.arguments + " " + path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
  }
}

TEST(SDInspectTest, OlderVersionsAreShownAndReadInOrderButNotByFrame) {
  testing::TempDir dir;
  const std::string path = dir.File("old.sd");
  testing::WriteSDFixture(path, Scene(5.0f));
  const HyxelRun info = RunHyxel("dump --json " + path);
  ASSERT_EQ(info.exitCode, 0) << info.output;
  const auto json = Json(info);
  EXPECT_EQ(json["version"], 5.0);
  // dump reads the frames from first to last, which works in version 5.0; the last of the four has
  // number 4.
  ASSERT_EQ(json["frames"].size(), 4u);
  EXPECT_EQ(json["frames"][3]["frameNumber"], 4);
  EXPECT_EQ(RunHyxel("check " + path).exitCode, 0);

  const HyxelRun frame = RunHyxel("info --frame 2 " + path);
  EXPECT_EQ(frame.exitCode, 1);
  // An exact comparison of both streams together, so nothing but this message may be printed.
  EXPECT_EQ(frame.output, "hyxel: " + path +
                              ": SD scene: frames can only be read in order in a file of version "
                              "5.0; reading a chosen frame needs version 6.0\n");
}

TEST(SDInspectTest, CheckReadsEveryFrameBlock) {
  testing::TempDir dir;
  const std::string good = dir.File("good.sd");
  const std::string bad = dir.File("bad.sd");
  testing::WriteSDFixture(good, Scene(6.0f));
  auto bytes = testing::ReadFileBytes(good);
  // The cut removes the last 10 bytes. The read named below starts at the shortened size minus 6,
  // so 6 of its 12 bytes are left.
  bytes.resize(bytes.size() - 10);  // the last block is short
  testing::WriteFileBytes(bad, bytes);
  // info without --frame succeeds on the cut file, so the damage shows only once check reads the
  // blocks.
  EXPECT_EQ(RunHyxel("info " + bad).exitCode, 0);  // the headers are whole

  const HyxelRun run = RunHyxel("check " + good + " " + bad);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(good + ": ok (SD scene)"), std::string::npos) << run.output;
  // Block 3 is counted from 0 and frame 4 is its number in the file. The byte positions are worked
  // out from the shortened size, so they follow changes to the scene.
  EXPECT_NE(
      run.output.find("hyxel: " + bad +
                      ": SD scene: frame block 3 (frame 4): camera frame needs 12 bytes at byte " +
                      std::to_string(bytes.size() - 6) + ", but the file ends at byte " +
                      std::to_string(bytes.size())),
      std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace hyxel
