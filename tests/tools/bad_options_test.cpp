// Option values and texts from files that are checked the same way in every command.

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

// Runs the hyxel program on small BIN frames and compares its exit code, output and error text
// with what is expected. Refused option values must give exit code 2, the exact message and no
// output at all. The later tests write a frame, overwrite some of its bytes at fixed offsets and
// save it again, which puts chosen names and numbers in front of the program. Text and JSON output
// are then checked apart, because they present the same fields differently.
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
  // The ends of the ranges are accepted: 0 and 100 percent, and a limit of 0.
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
  // WriteBinFrame stores the name "splash"; these 7 bytes cover its 6 letters, so none of them is
  // left in the result.
  std::copy(name.begin(), name.end(), bytes.begin() + 4);
  testing::WriteFileBytes(bin, bytes);
  const auto run = RunHyxel("info --json " + bin);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A lone E9 is not valid UTF-8 and is read as Latin-1, while the pair C3 A9 already is one
  // letter. Both come out as the same character.
  EXPECT_EQ(nlohmann::json::parse(run.out)["name"], "caf\u00e9 \u00e9");
}

TEST(TextOutputTest, FloatsAsTheyAreHeldLabelledStatisticsAndCutLists) {
  TempDir dir;
  const std::string bin = dir.File("a.bin");
  std::vector<BinParticle> particles;
  for (std::int64_t id = 0; id < 10; ++id) particles.push_back(testing::MakeBinParticle(id));
  testing::WriteBinFrame(bin, 12, particles);
  auto bytes = testing::ReadFileBytes(bin);
  const float scale = 15.0000006f;  // 15.000000596046448 as a double
  std::memcpy(bytes.data() + 256, &scale, 4);
  const float pressure[3] = {1.5f, 2.25f, 1.875f};
  // Three floats in the order min, max, mean. Each is exact in binary, so the JSON comparison
  // below needs no tolerance.
  std::memcpy(bytes.data() + 284, pressure, sizeof(pressure));
  testing::WriteFileBytes(bin, bytes);

  const auto info = RunHyxel("info " + bin);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Floats near 15 lie about 0.00000095 apart, so these digits are enough to read back to the same
  // float.
  EXPECT_NE(info.out.find("scale: 15.000001\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("pressure:\n  min: 1.5\n  max: 2.25\n  mean: 1.875\n"), std::string::npos)
      << info.out;
  // JSON keeps the record's fields as they are.
  const auto json = nlohmann::json::parse(RunHyxel("info --json " + bin).out);
  EXPECT_EQ(json["pressure"], nlohmann::json({1.5, 2.25, 1.875}));

  const auto dump = RunHyxel("dump --limit 3 --properties " + bin);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The list states the number of entries shown, not the 10 in the file; the note about the limit
  // gives both.
  EXPECT_NE(dump.out.find("particles: 3 entries\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("velocitySquared="), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("--limit 3: 3 of 10 particles shown\n"), std::string::npos) << dump.out;
  // A limit of 20 cuts nothing from 10 particles, so no note may appear.
  EXPECT_EQ(RunHyxel("dump --limit 20 " + bin).out.find("--limit"), std::string::npos);
}

}  // namespace
}  // namespace hyxel
