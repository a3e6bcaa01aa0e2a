// hyxel export as a user runs it: a sequence imported into a headless document and written
// again through the particle exporter's dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/particles/bin_particle_file.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel::testing {
namespace {

class ExportCommandTest : public ::testing::Test {
 protected:
  ExportCommandTest() {
    for (int frame = 0; frame <= 4; ++frame) {
      char name[32];
      std::snprintf(name, sizeof name, "drop_%05d.bin", frame);
      WriteBinFrame(dir.File(name), 12, {MakeBinParticle(4), MakeBinParticle(9)});
    }
  }
  TempDir dir;
};

TEST_F(ExportCommandTest, WritesTheFramesThroughTheExporterAndNamesEachFile) {
  const std::string out = dir.File("out/again_");
  const auto run = RunHyxel("export particles " + dir.File("drop_00000.bin") + " " + out +
                            " --frames 0:4:2 --digits 2 --version 9 --fluid-name water");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "status: Ready\nwrote " + out + "00.bin\nwrote " + out + "02.bin\nwrote " +
                         out + "04.bin\n");
  auto file = OpenBinParticleFile(out + "02.bin", false);
  ASSERT_TRUE(file);
  ASSERT_EQ(ReadBinParticleFrame(file.get(), 100.0f), 1) << file->error;
  EXPECT_EQ(file->version, 9);
  EXPECT_EQ(file->name, "water");
  EXPECT_EQ(file->frame, 2);
  ASSERT_EQ(file->particles.size(), 2u);
  EXPECT_EQ(file->particles[1].id, 9);
  EXPECT_FLOAT_EQ(file->particles[1].density, MakeBinParticle(9).density);
  EXPECT_EQ(std::filesystem::file_size(out + "02.bin"), 356u + 2u * 110u + 5u);
}

TEST_F(ExportCommandTest, RefusalsAndBadUsageExplainThemselves) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string error;
  } cases[] = {
      {"--frames 4:0", 1, "The last frame must not be before the first frame!"},
      {"--frames 0:4:0", 1, "Inc frame must be greater than zero!"},
      {"--digits 11", 1, "The frame digits must be between 0 and 10!"},
      {"--frames x", 2, "--frames x: expected A:B or A:B:STEP"},
      {"--version 10", 2, "--version 10: expected 9 or 12"},
      {"--source 3", 2, "the dialog does not take this source"},
  };
  for (const Case& c : cases) {
    const auto run = RunHyxel("export particles " + dir.File("drop_00000.bin") + " " +
                              dir.File("out/x_") + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << c.arguments;
  }
  const auto mesh = RunHyxel("export mesh " + dir.File("drop_00000.bin") + " " + dir.File("m"));
  EXPECT_EQ(mesh.exitCode, 2);
}

}  // namespace
}  // namespace hyxel::testing
