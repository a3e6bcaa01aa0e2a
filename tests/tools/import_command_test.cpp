// `hyxel import` playing a sequence through the particle importer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using nlohmann::json;
using testing::RunHyxel;

// Frames 0 to 2 of drop_; frame f holds particles 1 .. f + 1, particle k at (k, 0, -k).
struct Sequence {
  testing::TempDir dir;
  // Gives the frames different particle counts, so a result taken from the wrong frame shows up in
  // the count and the bounds.
  Sequence() {
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<BinParticle> particles;
      for (std::int64_t k = 1; k <= frame + 1; ++k) {
        BinParticle p = testing::MakeBinParticle(k);
        p.position[0] = static_cast<float>(k);
        p.position[1] = 0.0f;
        // The negative z makes the farthest particle set the minimum on that axis and the maximum
        // on x, so swapped bounds cannot pass.
        p.position[2] = -static_cast<float>(k);
        particles.push_back(p);
      }
      testing::WriteBinFrame(File(frame), 12, particles);
    }
  }
  // Adds one digit after four zeros, so the five-digit names hold for frames 0 to 9.
  std::string File(int frame) const {
    return dir.File("drop_0000" + std::to_string(frame) + ".bin");
  }
};

// Starts from the file of frame 1 and still expects frames 0 to 2, because a picked file stands
// for its whole sequence. The scene is 100 times the file's units: frame 2 holds x from 1 to 3 and
// z from -3 to -1, giving bounds of (100, 0, -300) to (300, 0, -100).
TEST(ImportCommandTest, PlaysTheSequenceThroughTheImporter) {
  Sequence s;
  const auto run = RunHyxel("import " + s.File(1) + " --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json frames = json::parse(run.out)["frames"];
  ASSERT_EQ(frames.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(frames[f]["frame"], f);
    EXPECT_EQ(frames[f]["loadedFile"], s.File(f));
    EXPECT_EQ(frames[f]["particleCount"], f + 1);
    EXPECT_EQ(frames[f]["boundsMin"], json::array({100.0, 0.0, -100.0 * (f + 1)}));
    EXPECT_EQ(frames[f]["boundsMax"], json::array({100.0 * (f + 1), 0.0, -100.0}));
  }

  // Sets one parameter by name and another by number. Doubling the scale puts the third particle
  // of frame 2 at x = 3 * 100 * 2 = 600, and the nearest z at -200.
  const auto scaled =
      RunHyxel("import " + s.File(0) + " --frames 2:3 --set PI_SCALE=2 --set 1013=100 --json");
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  const json two = json::parse(scaled.out)["frames"];
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]["boundsMax"], json::array({600.0, 0.0, -200.0}));
  EXPECT_EQ(two[1]["loadedFile"], "");  // past the range: no frame
  EXPECT_EQ(two[1]["particleCount"], 0);

  const auto text = RunHyxel("import " + s.File(0) + " --frames 0:0");
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("particleCount=1"), std::string::npos) << text.out;
}

// A range of a hundred million frames plays frame by frame, each printed as it plays: the
// first lines come at once (and the command ends when their reader stops reading).
TEST(ImportCommandTest, ALongRangePrintsEachFrameAsItPlays) {
  Sequence s;
  const char* binary = std::getenv("HYXEL_BINARY_DIR");
  const std::string program = std::string(binary != nullptr ? binary : ".") + "/tools/hyxel/hyxel";
  // Inside this loop json is the option text and hides the nlohmann alias of the same name.
  for (const std::string json : {"", " --json"}) {
    SCOPED_TRACE(json);
    testing::TempDir dir;
    // head closes the pipe after 12 lines, which ends the command early. Were the frames gathered
    // before printing, timeout would stop the run and the text checks below would fail. The shell
    // returns the status of head, so the 0 says nothing about the exit code of hyxel.
    const std::string line = "timeout 60 " + program + " import " + s.File(0) +
                             " --frames 0:100000000" + json + " 2>/dev/null | head -n 12 >" +
                             dir.File("out");
    ASSERT_EQ(std::system(line.c_str()), 0);
    const std::string out = testing::ReadText(dir.File("out"));
    if (json.empty()) {
      EXPECT_EQ(out.substr(0, out.find("  [1]")),
                "file: " + s.File(0) +
                    "\nframes: 100000001 entries\n  [0] frame=0 loadedFile=" + s.File(0) +
                    " particleCount=1 boundsMin=(100.0, 0.0, -100.0) "
                    "boundsMax=(100.0, 0.0, -100.0)\n");
      // Two heading lines and the entries 0 to 9 make up the 12 lines kept, so entry 9 is the last
      // one that can be checked.
      EXPECT_NE(out.find("  [9] frame=9 loadedFile= particleCount=0"), std::string::npos) << out;
    } else {
      // The output is cut off in the middle of the document and cannot be parsed, so its opening
      // text is compared instead.
      EXPECT_EQ(out.substr(0, out.find("\"loadedFile\"")),
                "{\n  \"file\": \"" + s.File(0) +
                    "\",\n  \"frames\": [\n    {\n      \"frame\": 0,\n      ");
    }
  }
}

TEST(ImportCommandTest, BadFilesAndUsageSayWhat) {
  Sequence s;
  // The file ends after these four bytes, so the next field, the version, has nothing left to
  // read.
  testing::WriteFileBytes(s.dir.File("mesh_00001.bin"), {0xDA, 0xDA, 0xDA, 0xDA});
  std::vector<std::uint8_t> cut = testing::ReadFileBytes(s.File(2));
  // 150 bytes are more than one 114-byte record but fewer than two, so the cut also reaches into
  // the middle record. Records count from 0, which makes it "record 1 of 3".
  cut.resize(cut.size() - 150);  // frame 2 loses its last record
  testing::WriteFileBytes(s.File(2), cut);
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // Exit code 2 marks arguments that are refused, and 1 marks a file that is missing or does not
  // read. Frame 2 is damaged throughout, yet the refused arguments give one line about themselves,
  // so they are rejected before that frame is reported.
  const std::vector<Case> cases = {
      // A mesh BIN file plays through the mesh importer, which names what its frame lacks.
      {"import " + s.dir.File("mesh_00001.bin"), 1,
       "frame 1: " + s.dir.File("mesh_00001.bin") + ": version needs 4 bytes"},
      {"import " + s.dir.File("cloud.abc"), 1, s.dir.File("cloud.abc") + ": no such file"},
      {"import " + s.File(0) + " --set PI_LOAD_PERCENT=abc", 2,
       "--set PI_LOAD_PERCENT=abc: not a number"},
      {"import " + s.File(0) + " --set 1013=-1", 2,
       "--set 1013=-1: a percentage cannot be negative"},
      {"import " + s.File(0) + " --set PI_LOAD_PERCENT=250", 2,
       "--set PI_LOAD_PERCENT=250: above 100"},
      {"import " + s.File(0) + " --frames 2:2", 1,
       "frame 2: " + s.File(2) + ": particle record 1 of 3 needs 114 bytes"},
      {"import " + s.File(0) + " --set PI_NOTHING=1", 2, "no such parameter"},
      {"import " + s.File(0) + " --set PI_SCALE=big", 2, "is not a valid real"},
      {"import " + s.File(0) + " --set 1013", 2, "expected ID=VALUE"},
      {"import " + s.File(0) + " --frames 3:1", 2, "expected A:B"},
      {"import /" + std::string(520, 'd') + "/fluid_00000.bin", 1, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // A picked file that is no particle file: the reader's own reason, not the importer's
  // "Invalid particle file".
  const std::string junk = s.dir.File("junk_00001.bin");
  testing::WriteFileBytes(junk, {1, 2, 3, 4, 5, 6, 7, 8});
  // This file has no known beginning, unlike the cut frame above.
  const auto run = RunHyxel("import " + junk);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(junk + ": "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Invalid particle file"), std::string::npos) << run.err;
}

TEST(ImportCommandTest, NamesEachFrameThatShowsNothingAndWhy) {
  Sequence s;  // frames 0 to 2, and 4 beyond a gap
  testing::WriteBinFrame(s.File(4), 12, {testing::MakeBinParticle(1)});
  // A frame outside the sequence with no file is reported but does not fail the run.
  const auto inside = RunHyxel("import " + s.File(0) + " --frames 1:3");
  EXPECT_EQ(inside.exitCode, 0) << inside.err;  // frame 3 has no file to load
  EXPECT_EQ(inside.err, "hyxel: frame 3: outside the sequence 0 to 2\n");

  const auto beyond = RunHyxel("import " + s.File(0) + " --frames 2:5");
  // Frame 4 alone turns the exit code to 1; frames 3 and 5 get the same notice without a file to
  // load.
  EXPECT_EQ(beyond.exitCode, 1);  // frame 4 is on disk and did not load
  EXPECT_EQ(beyond.err,
            "hyxel: frame 3: outside the sequence 0 to 2\n"
            "hyxel: frame 4: outside the sequence 0 to 2, but " +
                s.File(4) +
                " is on disk (--set PI_LAST_FRAME=4 plays it)\n"
                "hyxel: frame 5: outside the sequence 0 to 2\n");
  // Follows the advice in the message above: raising the last frame to 4 brings the file beyond
  // the gap into range.
  const auto reached = RunHyxel("import " + s.File(0) + " --frames 4:4 --set PI_LAST_FRAME=4");
  EXPECT_EQ(reached.exitCode, 0) << reached.err;

  std::filesystem::remove(s.File(1));  // a hole inside the importer's range
  // Setting the last frame to 2 keeps frame 1 inside the range despite its missing file, so the
  // notice is "no such file" and not "outside the sequence". The exit code stays 0, as there was
  // nothing to load.
  const auto hole = RunHyxel("import " + s.File(0) + " --frames 1:1 --set PI_LAST_FRAME=2");
  EXPECT_EQ(hole.exitCode, 0);
  EXPECT_EQ(hole.err, "hyxel: frame 1: " + s.File(1) + ": no such file\n");
}

}  // namespace
}  // namespace hyxel
