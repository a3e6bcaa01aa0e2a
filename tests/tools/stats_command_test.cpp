// `hyxel stats`, and `--frames` of `check --sequence` and `convert --sequence`.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using nlohmann::json;
using testing::RunHyxel;
using testing::TempDir;

// A particle BIN sequence "s_" with one fault per frame from 3 on: frames 0 to 10, 100
// particles with ids 0..99 at (i / 100, 0, 0) moving at (1, 0, 0), except
//   3: 200 particles (the count doubles), 4: 100 again (it halves),
//   5: one particle at speed 50, 6: a NaN position and an infinite density,
//   7: ids 5, 5, 5 for particles 5 to 7 (two repeat), 8: missing, 10: not a BIN frame.
struct FaultySequence {
  TempDir dir;

  FaultySequence() {
    for (int frame = 0; frame <= 9; ++frame) {
      // The gap lies inside the range 0 to 10, not at its end, so the frames after it show whether
      // numbering survives a hole.
      if (frame == 8) continue;
      std::vector<BinParticle> particles(frame == 3 ? 200 : 100);
      for (std::size_t i = 0; i < particles.size(); ++i) {
        particles[i].id = static_cast<std::int64_t>(i);
        // With 100 particles the largest x is 0.99f, and the densities 1000 to 1099 average 1000 +
        // 49.5 = 1049.5.
        particles[i].position[0] = static_cast<float>(i) / 100.0f;
        particles[i].velocity[0] = 1.0f;
        particles[i].density = 1000.0f + static_cast<float>(i);
      }
      // The other 99 particles keep speed 1, so this frame has maximum 50 and mean 149 / 100,
      // while the median of the frames' maxima stays 1.
      if (frame == 5) particles[42].velocity[0] = 50.0f;
      if (frame == 6) {
        // The two bad values sit in different particles and different fields, so each count must
        // come out as 1 and neither can hide the other.
        particles[0].position[1] = std::numeric_limits<float>::quiet_NaN();
        particles[1].density = std::numeric_limits<float>::infinity();
      }
      // Particle 5 already has id 5. Three particles share the id, but the expected count is two,
      // since the first holder is not a repeat.
      if (frame == 7) particles[6].id = particles[7].id = 5;
      testing::WriteBinFrame(Frame(frame), 12, particles);
    }
    // The four magic bytes are right and the content then breaks off, so the file passes for a
    // particle BIN and fails later, in the frame reader, with an error that starts "particle BIN:
    // ".
    testing::WriteFileBytes(Frame(10), {0xDA, 0xBA, 0xFA, 0x00, 1, 2, 3});
  }
  // The frame number is padded to four digits, so frame 3 is s_0003.bin. The part before the
  // digits, "s_", is the name the command prints for the sequence.
  std::string Frame(int f) const {
    char name[32];
    std::snprintf(name, sizeof name, "s_%04d.bin", f);
    return dir.File(name);
  }
};

// The kinds of the findings by frame.
std::map<int, std::set<std::string>> KindsByFrame(const json& document) {
  // A frame without findings gets no key, so comparing the whole map also proves that no other
  // frame was flagged. The order of findings and repeats of one kind within a frame are lost.
  std::map<int, std::set<std::string>> kinds;
  for (const json& f : document["findings"]) kinds[f["frame"].get<int>()].insert(f["kind"]);
  return kinds;
}

TEST(StatsCommandTest, JsonGivesEachFramesNumbersAndNamesTheFramesWorthALook) {
  FaultySequence s;
  // The path names frame 2, yet the sequence must be found from frame 0: one member is enough to
  // find the rest. Three jobs may finish out of order, which the check of the frame order below
  // guards against.
  const auto run = RunHyxel("stats --sequence --json --jobs 3 " + s.Frame(2));
  EXPECT_EQ(run.exitCode, 1) << "a missing and an unreadable frame fail the command";
  const json d = json::parse(run.out);
  EXPECT_EQ(d["sequence"]["firstFrame"], 0);
  EXPECT_EQ(d["sequence"]["lastFrame"], 10);
  // Missing frames are given as inclusive ranges, so a single gap reads [8, 8].
  EXPECT_EQ(d["sequence"]["missingFrames"], json::parse("[[8, 8]]"));
  EXPECT_EQ(d["sequence"]["badCount"], 1);

  const json& frames = d["frames"];
  ASSERT_EQ(frames.size(), 10u);  // 0 to 10 less the missing 8, in frame order
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Past the gap the index and the frame number differ by one: index 8 is frame 9 and index 9 is
    // frame 10.
    EXPECT_EQ(frames[i]["frame"], i < 8 ? static_cast<int>(i) : static_cast<int>(i) + 1);
  }
  const json& first = frames[0];
  EXPECT_EQ(first["count"], 100);
  EXPECT_EQ(first["bounds"]["min"], json::parse("[0.0, 0.0, 0.0]"));
  // Positions are stored as floats, so the expected value is 0.99f widened to double, which is not
  // the double 0.99.
  EXPECT_DOUBLE_EQ(first["bounds"]["max"][0].get<double>(), static_cast<double>(0.99f));
  EXPECT_EQ(first["speed"],
            json::parse(R"({"min": 1.0, "max": 1.0, "mean": 1.0, "nonFinite": 0})"));
  EXPECT_EQ(first["repeatedIds"], 0);
  EXPECT_DOUBLE_EQ(first["fields"]["density"]["mean"].get<double>(), 1049.5);
  EXPECT_EQ(first["fields"]["density"]["max"], 1099.0);
  EXPECT_EQ(frames[3]["count"], 200);
  EXPECT_EQ(frames[5]["speed"]["max"], 50.0);
  EXPECT_DOUBLE_EQ(frames[5]["speed"]["mean"].get<double>(), (99.0 + 50.0) / 100.0);
  EXPECT_EQ(frames[6]["nonFinitePositions"], 1);
  EXPECT_EQ(frames[6]["bounds"]["min"][0], 0.01f) << "the NaN position is left out of the bounds";
  EXPECT_EQ(frames[6]["fields"]["density"]["nonFinite"], 1);
  EXPECT_EQ(frames[7]["repeatedIds"], 2);
  // Index 9 is frame 10. An unreadable frame keeps an entry, with "ok" false and a reason, whereas
  // the missing frame 8 has no entry at all.
  EXPECT_FALSE(frames[9]["ok"].get<bool>());
  EXPECT_NE(frames[9]["error"].get<std::string>().find("particle BIN: "), std::string::npos)
      << frames[9]["error"];

  // Frame 4 is flagged as well as frame 3 because the count is compared with the frame before: 100
  // to 200, then 200 back to 100.
  const std::map<int, std::set<std::string>> expected = {
      {3, {"count"}},        {4, {"count"}},   {5, {"speed"}},      {6, {"non-finite"}},
      {7, {"repeated-ids"}}, {8, {"missing"}}, {10, {"unreadable"}}};
  EXPECT_EQ(KindsByFrame(d), expected);
  EXPECT_NE(run.err.find(s.Frame(10) + ": particle BIN: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("frame 8 is missing"), std::string::npos) << run.err;
}

TEST(StatsCommandTest, TextEndsWithTheFindingsAndASummary) {
  FaultySequence s;
  const auto run = RunHyxel("stats --sequence " + s.Frame(0));
  EXPECT_EQ(run.exitCode, 1);
  // Each line is searched for by itself, so their order is not checked. The summary adds up as
  // frames 0 to 7 and 9 read, 10 bad and 8 missing, with findings on 3 to 8 and 10.
  for (const char* line :
       {"frames worth a look:\n", "  frame 3: count rose from 100 at frame 2 to 200 (100%)\n",
        "  frame 4: count fell from 200 at frame 3 to 100 (-50%)\n",
        "  frame 5: maximum speed 50 is 50 times the sequence's median maximum 1\n",
        "  frame 6: 1 position and 1 value of density NaN or infinite\n",
        "  frame 7: 2 particles repeat the id of another\n", "  frame 8: no file on disk\n",
        "s_: frames 0 to 10 on disk; 9 read, 1 bad, 1 missing; 7 findings\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("fields by frame"), std::string::npos);
}

TEST(StatsCommandTest, FindingsFailOnlyWithStrictAndThresholdsMove) {
  FaultySequence s;
  struct Case {
    std::string options;
    int exitCode;
    std::set<int> flagged;
  };
  // Missing and unreadable frames fail without --strict, while other findings need it. A threshold
  // must be exceeded: the 100% rise at frame 3 passes at --count-change 100. The range 9:20 is cut
  // to the frames on disk, 9 and 10.
  const std::vector<Case> cases = {
      {"--frames 0:2", 0, {}},
      {"--frames 0:2 --strict", 0, {}},
      {"--frames 0:7", 0, {3, 4, 5, 6, 7}},
      {"--frames 0:7 --strict", 1, {3, 4, 5, 6, 7}},
      {"--frames 0:7 --count-change 100", 0, {5, 6, 7}},
      {"--frames 0:7 --speed-factor 60", 0, {3, 4, 6, 7}},
      {"--frames 8:9", 1, {8}},
      {"--frames 9:20", 1, {10}},
  };
  for (const Case& c : cases) {
    const auto run = RunHyxel("stats --sequence --json " + c.options + " " + s.Frame(0));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.options << "\n" << run.err;
    std::set<int> flagged;
    for (const auto& [frame, kinds] : KindsByFrame(json::parse(run.out))) flagged.insert(frame);
    EXPECT_EQ(flagged, c.flagged) << c.options;
  }
}

TEST(StatsCommandTest, OneFrameWithoutSequenceAndMeshFrames) {
  FaultySequence s;
  // Without --sequence there is no earlier frame to compare with, so the doubled count of frame 3
  // is reported but fails nothing.
  const auto one = RunHyxel("stats --json " + s.Frame(3));
  EXPECT_EQ(one.exitCode, 0) << one.err;
  const json d = json::parse(one.out);
  ASSERT_EQ(d["frames"].size(), 1u);
  EXPECT_EQ(d["frames"][0]["count"], 200);

  TempDir dir;
  for (const char* name : {"wave_0001.bin", "wave_0002.bin"}) {
    testing::WriteMeshBinFixture(dir.File(name), {4, 2, 2, true});
  }
  const auto mesh = RunHyxel("stats --sequence --json " + dir.File("wave_0001.bin"));
  EXPECT_EQ(mesh.exitCode, 0) << mesh.err;
  const json m = json::parse(mesh.out);
  EXPECT_TRUE(m["sequence"]["mesh"].get<bool>());
  const json& frame = m["frames"][1];
  EXPECT_EQ(frame["count"], 4);  // vertices (i, i + 0.5, -i) with velocities (1, i, 2)
  EXPECT_EQ(frame["faces"], 2);
  // The vertices run from i = 0 to 3. As z is -i, its minimum comes from the last vertex and its
  // maximum from the first.
  EXPECT_EQ(frame["bounds"]["min"], json::parse("[0.0, 0.5, -3.0]"));
  EXPECT_EQ(frame["bounds"]["max"], json::parse("[3.0, 3.5, 0.0]"));
  // The speed of vertex i is sqrt(1 + i * i + 4), so it runs from sqrt(5) at i = 0 to sqrt(14) at
  // i = 3.
  EXPECT_DOUBLE_EQ(frame["speed"]["min"].get<double>(), std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(frame["speed"]["max"].get<double>(), std::sqrt(14.0));
  EXPECT_TRUE(frame["repeatedIds"].is_null()) << "mesh vertices have no ids";
  EXPECT_TRUE(frame["fields"].contains("weight_1"));
}

TEST(StatsCommandTest, BadUsageExitsTwo) {
  FaultySequence s;
  for (const std::string options :
       {"--sequence --frames 5", "--frames 1:2", "--sequence --frames 3:1",
        "--sequence --count-change -1", "--sequence --speed-factor 0.5",
        "--sequence --count-change x", "--sequence --plot out.jpg", "--sequence --jobs 0"}) {
    const auto run = RunHyxel("stats " + options + " " + s.Frame(0));
    EXPECT_EQ(run.exitCode, 2) << options;
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // message begins with the prefix.
    EXPECT_EQ(run.err.rfind("hyxel: stats: ", 0), 0u) << options << ": " << run.err;
  }
  // A well-formed range that misses the sequence exits with 1, not 2: whether it fits depends on
  // the files on disk, not on the command line.
  const auto outside = RunHyxel("stats --sequence --frames 50:60 " + s.Frame(0));
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_NE(outside.err.find("frames 50 to 60 lie outside the sequence, whose frames on disk are "
                             "0 to 10"),
            std::string::npos)
      << outside.err;
}

TEST(StatsCommandTest, FramesPicksAPartForCheckAndConvert) {
  FaultySequence s;
  // Frames 3 to 7 carry the faults that stats flags, but they can be read, and that is what check
  // counts as good.
  const auto good = RunHyxel("check --sequence --frames 1:7 " + s.Frame(0));
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_NE(good.out.find("s_: frames 1 to 7 of 0 to 10 on disk; 7 good, 0 bad, 0 missing"),
            std::string::npos)
      << good.out;
  // The end 12 is cut to 10, which leaves 8 missing, 9 good and 10 bad.
  const auto bad = RunHyxel("check --sequence --frames 8:12 " + s.Frame(0));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.out.find("frames 8 to 10 of 0 to 10 on disk; 1 good, 1 bad, 1 missing"),
            std::string::npos)
      << bad.out;
  EXPECT_EQ(RunHyxel("check --frames 1:2 " + s.Frame(0)).exitCode, 2);

  TempDir out;
  const auto converted =
      RunHyxel("convert --sequence --frames 2:4 " + s.Frame(0) + " " + out.File("c_####.csv"));
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  std::set<std::string> written;
  // A directory is listed in no fixed order, so the names go into a set. Comparing the whole set
  // also shows that no frame outside 2 to 4 was written, and that outputs keep the source's frame
  // numbers.
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    written.insert(entry.path().filename().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"c_0002.csv", "c_0003.csv", "c_0004.csv"}));
  EXPECT_EQ(RunHyxel("convert --frames 2:4 " + s.Frame(0) + " " + out.File("x.csv")).exitCode, 2);
}

}  // namespace
}  // namespace hyxel
