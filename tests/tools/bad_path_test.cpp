// Paths that are no readable cache file get their own message, the same in every command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

TEST(BadPathTest, EveryCommandNamesTheFolderTheMissingAndTheUnreadableFile) {
  TempDir dir;
  const std::string folder = dir.File("frames_0001.bin");
  std::filesystem::create_directory(folder);
  const std::string sceneFolder = dir.File("scene.sd");
  std::filesystem::create_directory(sceneFolder);
  const std::string locked = dir.File("locked_0001.bin");
  testing::WriteBinFrame(locked, 12, {testing::MakeBinParticle(1)});
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const bool root = ::geteuid() == 0;  // root reads any file: no refusal to see

  struct Case {
    std::string path;
    std::string problem;
  };
  std::vector<Case> cases = {{folder, "is a folder"},
                             {sceneFolder, "is a folder"},
                             {dir.File("gone_0001.bin"), "no such file"},
                             {dir.File("nowhere/gone_0001.bin"), "no such file"}};
  if (!root) cases.push_back({locked, "permission denied"});
  // Each command with the words after the path; the exports would write beside the fixtures.
  const std::pair<std::string, std::string> commands[] = {
      {"info", ""},
      {"dump", ""},
      {"check", ""},
      {"check --sequence", ""},
      {"info --sequence", ""},
      {"import", ""},
      {"preview", " --out " + dir.File("p.png")},
      {"export particles", " " + dir.File("out/p_")},
      {"export mesh", " " + dir.File("out/m_")},
      {"export sd", " " + dir.File("out/s.sd")},
  };
  for (const auto& [command, after] : commands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(command + " " + c.path);
      const auto run = RunHyxel(command + " " + c.path + after);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "hyxel: " + c.path + ": " + c.problem + "\n");
    }
  }
}

}  // namespace
}  // namespace hyxel
