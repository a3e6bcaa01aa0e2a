// One damaged frame (or a folder in its place) in a proxy or HXC sequence, through every
// command that reads the sequence: each refuses it with one line naming the file and what
// is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/particles/channel_type.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel::testing {
namespace {

// Alters good proxy and HXC frames in memory, one fault at a time, and runs the hyxel commands
// over them on disk. ProxyParticles() and HxcChannels() give the same two particles, ids 4 and 9,
// in the two formats; Damages() spoils a fresh copy for each case and pairs the bytes with the
// reason expected in the message. The test puts the spoiled frame between two good ones in a new
// folder and matches the exit code and error text of each command.
std::vector<ProxyParticle> ProxyParticles() {
  return {{4, {1, 2, 3}, {0, 1, 0}}, {9, {4, 5, 6}, {1, 0, 0}}};
}

std::vector<HxcFixtureChannel> HxcChannels() {
  return {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, 4, 5, 6})),
          Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({4, 9}))};
}

struct Damage {
  const char* what;
  const char* extension;
  Bytes frame;          // the bytes of frame 1
  std::string reason;   // in the message after the file's name
  bool folder = false;  // frame 1 is a folder of that name instead
};

std::vector<Damage> Damages() {
  std::vector<Damage> damages;
  Bytes proxy = ProxyFileBytes(3.0f, ProxyParticles());
  proxy.resize(proxy.size() - 10);
  damages.push_back({"proxy cut in its last record", "pxy", proxy,
                     "particle record 1 of 2 needs 32 bytes at byte 40"});
  damages.push_back({"proxy count below zero", "pxy", ProxyFileBytes(3.0f, ProxyParticles(), -2),
                     "the particle count -2 is negative (at byte 4)"});
  auto channels = HxcChannels();
  Bytes block = Deflate(channels[1].values);
  block[block.size() - 1] ^= 0xFF;  // the Adler-32 trailer no longer matches
  channels[1].block = block;
  damages.push_back({"HXC block with a bad checksum", "hxc", HxcFileBytes(3, 2, channels),
                     "the data block of channel 1 (\"id\") does not inflate"});
  channels = HxcChannels();
  channels[0].type = 0;
  damages.push_back({"HXC type code 0", "hxc", HxcFileBytes(3, 2, channels),
                     "channel 0 (\"position\") has the type code 0"});
  damages.push_back({"HXC count beyond its blocks", "hxc", HxcFileBytes(3, 1 << 30, HxcChannels()),
                     "channel 0 (\"position\") needs 12884901888 bytes of values"});
  // 40 bytes that claim 2^31 - 1 particles: converters must not allocate for them.
  damages.push_back({"HXC count without channels", "hxc", HxcFileBytes(3, 0x7FFFFFFF, {}),
                     "the header claims 2147483647 particles, but the file has no channel"});
  damages.push_back({"a folder standing as the frame", "hxc", {}, "is a folder", true});
  return damages;
}

TEST(DamagedFramesTest, EverySequenceCommandNamesTheDamagedFrame) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    const auto frame = [&](int f) {
      return dir.File("drop_0000" + std::to_string(f) + "." + damage.extension);
    };
    const Bytes good = damage.extension == std::string("pxy")
                           ? ProxyFileBytes(3.0f, ProxyParticles())
                           : HxcFileBytes(3, 2, HxcChannels());
    for (int f : {0, 2}) WriteFileBytes(frame(f), good);
    if (damage.folder) {
      std::filesystem::create_directory(frame(1));
    } else {
      WriteFileBytes(frame(1), damage.frame);
    }
    const std::string named = frame(1) + ": ";
    for (const std::string& command :
         {"check --sequence " + frame(0), "import " + frame(0),
          "export particles " + frame(0) + " " + dir.File("out/p_"),
          "preview " + frame(0) + " --frames 0:2 --size 32x24 --out " + dir.File("img_#.png"),
          "convert --sequence " + frame(0) + " " + dir.File("csv/c_#.csv")}) {
      SCOPED_TRACE(command);
      const auto run = RunHyxel(command);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(damage.reason), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The export refused before writing anything, so it left no folder either.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
}

}  // namespace
}  // namespace hyxel::testing
