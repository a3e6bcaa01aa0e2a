// `hyxel import` playing a sequence through the particle importer.

#include <gtest/gtest.h>

#include <algorithm>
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
  Sequence() {
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<BinParticle> particles;
      for (std::int64_t k = 1; k <= frame + 1; ++k) {
        BinParticle p = testing::MakeBinParticle(k);
        p.position[0] = static_cast<float>(k);
        p.position[1] = 0.0f;
        p.position[2] = -static_cast<float>(k);
        particles.push_back(p);
      }
      testing::WriteBinFrame(File(frame), 12, particles);
    }
  }
  std::string File(int frame) const {
    return dir.File("drop_0000" + std::to_string(frame) + ".bin");
  }
};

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

TEST(ImportCommandTest, BadFilesAndUsageSayWhat) {
  Sequence s;
  testing::WriteFileBytes(s.dir.File("mesh_00001.bin"), {0xDA, 0xDA, 0xDA, 0xDA});
  std::vector<std::uint8_t> cut = testing::ReadFileBytes(s.File(2));
  cut.resize(cut.size() - 150);  // frame 2 loses its last record
  testing::WriteFileBytes(s.File(2), cut);
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      // A mesh BIN file plays through the mesh importer, which names what its frame lacks.
      {"import " + s.dir.File("mesh_00001.bin"), 1,
       "frame 1: " + s.dir.File("mesh_00001.bin") + ": version needs 4 bytes"},
      {"import " + s.dir.File("cloud.abc"), 1,
       "Only .bin, .pxy or .hxc extension is accepted as particle file."},
      {"import " + s.File(0) + " --frames 2:2", 1,
       "frame 2: " + s.File(2) + ": particle record 1 of 3 needs 114 bytes"},
      {"import " + s.File(0) + " --set PI_NOTHING=1", 2, "no such parameter"},
      {"import " + s.File(0) + " --set PI_SCALE=big", 2, "is not a valid real"},
      {"import " + s.File(0) + " --set 1013", 2, "expected ID=VALUE"},
      {"import " + s.File(0) + " --frames 3:1", 2, "expected A:B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace hyxel
