// `hyxel info --sequence` and `check --sequence`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sequences/frame_sequence.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using nlohmann::json;
using testing::RunHyxel;
using testing::TempDir;

// Mesh BIN frames 3 to 9 of "wave_", with frame 12 beyond a gap.
struct MeshSequence {
  TempDir dir;
  FrameSequence sequence;

  // The sequence is described before the frames are written, because Frame builds each path from
  // these fields. The eight files leave frames 10 and 11 open, so the disk range is 3 to 12 while
  // the unbroken run from 3 ends at 9.
  MeshSequence() {
    sequence.type = SEQ_MESH_BIN;
    // The slash belongs to the folder value: the tests expect it printed unchanged and join folder
    // and prefix with nothing between them.
    sequence.folder = dir.path().string() + "/";
    sequence.prefix = "wave_";
    sequence.frameDigits = 4;
    for (const std::int32_t f : {3, 4, 5, 6, 7, 8, 9, 12}) {
      testing::WriteMeshBinFixture(Frame(f), {4, 2, 2, true});
    }
  }
  // Needs the sequence to be filled, since the result is dereferenced unchecked. The frame need
  // not exist: the tests also build the names of gaps such as 10 and 13 for the expected messages.
  std::string Frame(std::int32_t f) const { return *BuildFrameFileName(sequence, f); }
};

// Two ranges are told apart. On disk, 3 to 12 spans ten numbers, eight files plus two missing. The
// importer's range is the unbroken run around the named file, so frame 5 gives 3 to 9.
TEST(SequenceCommandsTest, InfoShowsTheFramesOnDiskAndTheImportersRange) {
  MeshSequence s;
  const auto run = RunHyxel("info --sequence --json " + s.Frame(5));
  // Stops here on failure, since parsing output that is not JSON would throw and hide the text on
  // stderr.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json info = json::parse(run.out);
  EXPECT_EQ(info["type"], SEQ_MESH_BIN);
  EXPECT_EQ(info["typeName"], "mesh BIN");
  EXPECT_EQ(info["folder"], s.sequence.folder);
  EXPECT_EQ(info["prefix"], "wave_");
  EXPECT_EQ(info["frameDigits"], 4);
  EXPECT_EQ(info["firstFrame"], 3);
  EXPECT_EQ(info["lastFrame"], 12);
  EXPECT_EQ(info["fileCount"], 8);
  EXPECT_EQ(info["missingCount"], 2);
  // Each gap is a pair of its first and last missing frame, both included.
  EXPECT_EQ(info["missingFrames"], json::parse("[[10, 11]]"));
  EXPECT_EQ(info["firstFile"], s.Frame(3));
  EXPECT_EQ(info["lastFile"], s.Frame(12));
  const json& importer = info["importer"];
  EXPECT_EQ(importer["prefix"], "wave_");
  EXPECT_EQ(importer["frameDigits"], 4);
  EXPECT_EQ(importer["firstFrame"], 3);
  EXPECT_EQ(importer["lastFrame"], 9);
  EXPECT_EQ(importer["firstFile"], s.Frame(3));
  EXPECT_EQ(importer["lastFile"], s.Frame(9));

  // Naming frame 12 leaves the disk range as it was but gives an importer range of one frame, as
  // 11 is missing and 12 is the last.
  const auto text = RunHyxel("info --sequence " + s.Frame(12));
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("typeName: mesh BIN\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("firstFrame: 3\nlastFrame: 12\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("missingFrames: 10 to 11\n"), std::string::npos) << text.out;
  // The importer's lines are indented by two spaces, which tells them from the disk range's lines
  // of the same name.
  EXPECT_NE(text.out.find("  firstFrame: 12\n  lastFrame: 12\n"), std::string::npos) << text.out;
}

TEST(SequenceCommandsTest, InfoShowsTheCurrentFolderAsAPath) {
  MeshSequence s;
  // The second argument is the folder the command runs in, so the bare file name resolves there.
  // The folder is then shown as "./", while file names stay bare, as they were given.
  const auto run = RunHyxel("info --sequence --json wave_0004.bin", s.dir.path().string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json info = json::parse(run.out);
  EXPECT_EQ(info["folder"], "./");
  EXPECT_EQ(info["firstFile"], "wave_0003.bin");
}

TEST(SequenceCommandsTest, InfoRefusesFilesThatAreNoSequenceFrame) {
  MeshSequence s;
  const std::string notes = s.dir.File("notes_0001.txt");
  testing::WriteFileBytes(notes, {1});
  struct Case {
    std::string file;
    std::string err;
  };
  // The first name fits the sequence but has no file on disk. The second file exists, so its
  // refusal has to come from what it is, not from a failed lookup.
  const Case cases[] = {
      {s.dir.File("wave_0100.bin"), ": no such file\n"},
      {notes, ": not a sequence frame"},
  };
  for (const Case& c : cases) {
    const auto run = RunHyxel("info --sequence " + c.file);
    EXPECT_EQ(run.exitCode, 1);
    // rfind with position 0 matches only at the start, so this is a starts-with test that leaves
    // room for more detail after the expected text.
    EXPECT_EQ(run.err.rfind("hyxel: " + c.file + c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(SequenceCommandsTest, CheckNamesEveryBadAndMissingFrameOnDisk) {
  MeshSequence s;
  // Without frame 12 the rest, 3 to 9, has no gap. The disk range then equals the importer's, and
  // the summary has no importer part.
  std::filesystem::remove(s.Frame(12));
  const auto good = RunHyxel("check --sequence " + s.Frame(9));
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(good.out,
            s.sequence.folder + "wave_: frames 3 to 9 on disk; 7 good, 0 bad, 0 missing\n");
  EXPECT_EQ(good.err, "");  // no progress bar when stderr is not a terminal

  // Frames 12 and 14 open two gaps, 10 to 11 and 13 alone, which covers both wordings. Of the
  // twelve numbers from 3 to 14, nine have files: seven good and two bad.
  testing::WriteMeshBinFixture(s.Frame(12), {4, 2, 2, true});
  testing::WriteMeshBinFixture(s.Frame(14), {4, 2, 2, true});
  auto bytes = testing::ReadFileBytes(s.Frame(4));
  // Cuts into the end marker: two of its four bytes remain, so the frame fails at its very last
  // field.
  bytes.resize(bytes.size() - 2);
  testing::WriteFileBytes(s.Frame(4), bytes);
  // A well-formed particle frame under a mesh name: it is bad only because its type differs from
  // the sequence's.
  testing::WriteBinFrame(s.Frame(7), 12, {testing::MakeBinParticle(1)});
  // The importer's run still reaches 9 although 4 and 7 are bad: only missing files end it, not
  // unreadable ones.
  const auto bad = RunHyxel("check --sequence " + s.Frame(3));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, s.sequence.folder +
                         "wave_: frames 3 to 14 on disk; 7 good, 2 bad, 3 missing; the importer "
                         "plays 3 to 9 from this file\n");
  // In frame order: each bad frame with its reason, each gap with its file names.
  const std::vector<std::string> expected = {
      "hyxel: " + s.Frame(4) + ": mesh BIN: end marker needs 4 bytes",
      "hyxel: " + s.Frame(7) + ": frame 7 is a particle BIN file, not mesh BIN",
      "hyxel: " + s.Frame(10) + " to " + s.Frame(11) + ": frames 10 to 11 are missing",
      "hyxel: " + s.Frame(13) + ": frame 13 is missing",
  };
  std::istringstream lines(bad.err);
  std::string line;
  for (const std::string& start : expected) {
    ASSERT_TRUE(std::getline(lines, line)) << bad.err;
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
  }
  // No line may follow the four expected ones, so a frame reported twice or a stray message fails
  // the test.
  EXPECT_FALSE(std::getline(lines, line)) << bad.err;
}

TEST(SequenceCommandsTest, CheckTellsTheImportersRunWhenItStopsAtAGap) {
  TempDir dir;
  for (const int f : {0, 1, 4, 5}) {
    // Four zeros and one digit make a five-digit frame number, so this holds for single-digit
    // frames only.
    testing::WriteBinFrame(dir.File("splash_0000" + std::to_string(f) + ".bin"), 12,
                           {testing::MakeBinParticle(f + 1)});
  }
  const auto run = RunHyxel("check --sequence splash_00000.bin", dir.path().string());
  // A gap alone makes the check fail, even with all four files good.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "./splash_: frames 0 to 5 on disk; 4 good, 0 bad, 2 missing; the importer plays 0 to "
            "1 from this file\n");
  EXPECT_EQ(run.err, "hyxel: splash_00002.bin to splash_00003.bin: frames 2 to 3 are missing\n");
}

TEST(SequenceCommandsTest, CheckReadsFramesOnSeveralThreadsAndReportsInFrameOrder) {
  // 40 frames with three bad ones and a gap: every thread count says the same, in order.
  TempDir dir;
  // 42 numbers less the two skipped give 40 files. Three are cut in half below, which leaves 37
  // good.
  for (int f = 0; f < 42; ++f) {
    if (f == 20 || f == 21) continue;
    std::vector<BinParticle> particles;
    for (int p = 0; p < 200; ++p) particles.push_back(testing::MakeBinParticle(p));
    // Adding 100 keeps the number at five digits, from 00100 to 00141.
    const std::string path = dir.File("splash_00" + std::to_string(100 + f) + ".bin");
    testing::WriteBinFrame(path, 12, particles);
    if (f == 5 || f == 17 || f == 33) {
      auto bytes = testing::ReadFileBytes(path);
      bytes.resize(bytes.size() / 2);
      testing::WriteFileBytes(path, bytes);
    }
  }
  // The run with one thread is checked in detail first and then serves as the reference for the
  // other thread counts.
  const auto one = RunHyxel("check --sequence --jobs 1 splash_00100.bin", dir.path().string());
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(one.out.rfind("./splash_: frames 100 to 141 on disk; 37 good, 3 bad, 2 missing", 0), 0u)
      << one.out;
  std::vector<std::string> lines;
  std::istringstream err(one.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << one.err;
  EXPECT_EQ(lines[0].rfind("hyxel: splash_00105.bin: particle BIN: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("hyxel: splash_00117.bin: particle BIN: ", 0), 0u) << lines[1];
  // The gap's line stands between the bad frames 117 and 133, so gaps and bad frames share one
  // order.
  EXPECT_EQ(lines[2], "hyxel: splash_00120.bin to splash_00121.bin: frames 120 to 121 are missing");
  EXPECT_EQ(lines[3].rfind("hyxel: splash_00133.bin: particle BIN: ", 0), 0u) << lines[3];
  // 64 asks for more threads than there are files, and the empty text leaves the option out to
  // cover the default.
  for (const std::string jobs : {"--jobs 2", "--jobs 7", "--jobs 64", ""}) {
    SCOPED_TRACE(jobs);
    const auto run =
        RunHyxel("check --sequence " + jobs + " splash_00100.bin", dir.path().string());
    EXPECT_EQ(run.exitCode, one.exitCode);
    EXPECT_EQ(run.out, one.out);
    EXPECT_EQ(run.err, one.err);
  }
}

TEST(SequenceCommandsTest, CheckRefusesAThreadCountThatIsNone) {
  MeshSequence s;
  // 0 and 1025 lie just outside the accepted range. 2.5 must be refused as a whole, not read as 2.
  for (const std::string jobs : {"0", "-2", "abc", "1025", "2.5"}) {
    SCOPED_TRACE(jobs);
    const auto run = RunHyxel("check --sequence --jobs " + jobs + " " + s.Frame(3));
    // A wrong option exits with 2, unlike a bad or missing frame, which exits with 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "hyxel: check: --jobs " + jobs +
                           ": the number of threads is a whole number from 1 to 1024\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(SequenceCommandsTest, CheckDrawsAProgressBarOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  MeshSequence s;
  // Leaves seven frames without a gap, so the check succeeds and the bar ends at 7/7.
  std::filesystem::remove(s.Frame(12));
  const char* binary = std::getenv("HYXEL_BINARY_DIR");
  // Must come before the command is built, since a std::string cannot be made from a null pointer.
  ASSERT_NE(binary, nullptr);
  const std::string out = s.dir.File("terminal.txt");
  // script(1) runs the command on a pseudo-terminal and records what it printed.
  const std::string command = "script -qec '" + std::string(binary) +
                              "/tools/hyxel/hyxel check --sequence " + s.Frame(3) + "' " + out +
                              " >/dev/null 2>&1";
  // With -e, script passes on the command's own exit code, so 0 means that the check succeeded
  // too.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string seen = testing::ReadText(out);
  EXPECT_NE(seen.find("checking ["), std::string::npos) << seen;
  EXPECT_NE(seen.find("] 7/7"), std::string::npos) << seen;
  // A carriage return and the terminal code that erases to the end of the line: the bar is wiped,
  // not left standing.
  EXPECT_NE(seen.find("\r\033[K"), std::string::npos) << seen;
  EXPECT_NE(seen.find("7 good, 0 bad, 0 missing"), std::string::npos) << seen;
}

}  // namespace
}  // namespace hyxel
