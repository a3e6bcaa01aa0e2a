// Option values and texts from files that are checked the same way in every command.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

TEST(BadOptionsTest, PercentLimitAndSceneOptionsAreRefusedWithAMessage) {
  TempDir dir;
  const std::string bin = dir.File("a.bin");
  testing::WriteBinFrame(bin, 12, {testing::MakeBinParticle(1)});
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"info --percent abc " + bin, "hyxel: info: --percent abc: not a number\n"},
      {"dump --percent -3 " + bin,
       "hyxel: dump: --percent -3: a percentage cannot be negative (it takes 0 to 100)\n"},
      {"check --percent 100.5 " + bin,
       "hyxel: check: --percent 100.5: above 100 (it takes 0 to 100; 100 loads every "
       "particle)\n"},
      {"dump --limit -1 " + bin, "hyxel: dump: --limit -1: cannot be negative\n"},
      {"dump --limit many " + bin, "hyxel: dump: --limit many: not a whole number\n"},
      {"info --frame 2 " + bin,
       "hyxel: " + bin + ": --frame reads SD scene files, and this is a particle BIN file\n"},
      {"dump --object wall " + bin,
       "hyxel: " + bin + ": --object reads SD scene files, and this is a particle BIN file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(RunHyxel("info --percent 0 " + bin).exitCode, 0);
  EXPECT_EQ(RunHyxel("dump --limit 0 --percent 100 " + bin).exitCode, 0);
}

TEST(BadOptionsTest, JsonCarriesNamesThatAreNotUtf8AsTheirLatin1Reading) {
  TempDir dir;
  const std::string bin = dir.File("name.bin");
  testing::WriteBinFrame(bin, 12, {testing::MakeBinParticle(1)});
  auto bytes = testing::ReadFileBytes(bin);
  // The name field starts after the 4-byte magic: "caf\xE9 \xC3\xA9" (a Latin-1 byte, then
  // a valid UTF-8 letter, which stays as it is).
  const std::string name = "caf\xE9 \xC3\xA9";
  std::copy(name.begin(), name.end(), bytes.begin() + 4);
  testing::WriteFileBytes(bin, bytes);
  const auto run = RunHyxel("info --json " + bin);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["name"], "caf\u00e9 \u00e9");
}

}  // namespace
}  // namespace hyxel
