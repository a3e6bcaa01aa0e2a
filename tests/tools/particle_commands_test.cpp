// `hyxel info`, `dump` and `check` on particle frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "formats/particles/channel_type.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using nlohmann::json;
using testing::Channel;
using testing::RunHyxel;
using testing::TempDir;
using testing::ValueBytes;
using testing::WriteFileBytes;

// Ten particles with ids 0 .. 9 in each format; the file names do not give the format
// away except for the proxy, which has no magic.
struct Fixtures {
  // Must stay the first member: members are initialised in declaration order, and the paths below
  // are built from it.
  TempDir dir;
  std::string bin = dir.File("frame.data");
  std::string proxy = dir.File("frame_00001.pxy");
  std::string hxc = dir.File("frame.cache");

  // Fills all three files from one loop, so the same id and the same x position can be expected
  // whatever the format.
  Fixtures() {
    std::vector<BinParticle> binParticles;
    std::vector<ProxyParticle> proxyParticles;
    std::vector<float> positions;
    std::vector<std::uint64_t> ids;
    for (std::int64_t id = 0; id < 10; ++id) {
      binParticles.push_back(testing::MakeBinParticle(id));
      const float f = static_cast<float>(id);
      // The velocity (3, 4, 0) has the squared length 9 + 16 = 25, which the proxy check below
      // looks for.
      proxyParticles.push_back({id, {f, 0.5f, 0}, {3, 4, 0}});
      positions.insert(positions.end(), {f, 0.5f, 0});
      ids.push_back(static_cast<std::uint64_t>(id));
    }
    testing::WriteBinFrame(bin, 12, binParticles);
    WriteFileBytes(proxy, testing::ProxyFileBytes(3.0f, proxyParticles));
    // The buffers are sized in bytes: 30 floats take 120 and 10 ids take 80.
    testing::Bytes positionBytes(positions.size() * 4), idBytes(ids.size() * 8);
    std::memcpy(positionBytes.data(), positions.data(), positionBytes.size());
    std::memcpy(idBytes.data(), ids.data(), idBytes.size());
    // Channel data is stored one whole channel after the other, unlike the other two formats,
    // which are built from one record per particle.
    WriteFileBytes(hxc, testing::HxcFileBytes(3, 10,
                                              {Channel("position", CHANNEL_FLOAT3, positionBytes),
                                               Channel("id", CHANNEL_UINT64, idBytes)}));
  }
};

// Parses whatever was printed. If the run failed without output, parse throws and the test ends
// there, after the exit code has been reported.
json RunJson(const std::string& arguments) {
  const auto run = RunHyxel(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return json::parse(run.out);
}

// Runs the same checks on all three formats, then the few that hold for one format only.
TEST(ParticleCommandsTest, InfoAndDumpShowEveryFormatThroughTheHandle) {
  Fixtures f;
  struct Case {
    std::string path;
    std::string format;
  };
  const Case cases[] = {
      {f.bin, "particle BIN"}, {f.proxy, "particle proxy"}, {f.hxc, "HXC channel cache"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    json info = RunJson("info --json " + c.path);
    EXPECT_EQ(info["format"], c.format);
    EXPECT_EQ(info["particleCount"], 10);
    EXPECT_EQ(info["loadedCount"], 10);
    EXPECT_FALSE(info.contains("particles"));

    json dump = RunJson("dump --json --percent 50 --limit 3 --properties " + c.path);
    // Half of 10 particles leaves 5, and --limit 3 shortens only the printed lists.
    EXPECT_EQ(dump["loadedCount"], 5);
    ASSERT_EQ(dump["particles"].size(), 3u);
    // Thinning keeps every second particle, so the second entry is id 2, not id 1.
    EXPECT_EQ(dump["particles"][1]["id"], 2);
    EXPECT_EQ(dump["particles"][1]["position"][0], 2.0);
    ASSERT_EQ(dump["properties"].size(), 3u);
    // The property list has to be thinned in step with the particle list: the same index gives the
    // same particle.
    const json& second = dump["properties"][1];
    EXPECT_EQ(second["id"], 2);
    EXPECT_EQ(second["position"][0], 2.0);
    // Every name must be present in every format, even where the file has no such data.
    for (const char* name : {"velocitySquared", "normalSquared", "forceSquared", "textureU",
                             "textureV", "neighbors", "age", "isolation", "viscosity", "density",
                             "pressure", "mass", "temperature", "vorticitySquared"}) {
      EXPECT_TRUE(second.contains(name)) << name;
    }
    if (c.format == "particle BIN") {
      EXPECT_EQ(second["age"], 10.0);  // MakeBinParticle(2): age = id + 8
      EXPECT_EQ(dump["name"], "splash");
    }
    if (c.format == "particle proxy") {
      EXPECT_EQ(second["velocitySquared"], 25.0);
    }
    if (c.format == "HXC channel cache") {
      // The id channel was written second, and the dump keeps the order of the file.
      EXPECT_EQ(dump["channels"][1]["name"], "id");
      EXPECT_EQ(dump["channels"][1]["typeName"], "uint64");
      EXPECT_EQ(second["velocitySquared"], 0.0);  // no such channel
    }
  }
  // Text output, the default, prints the same fields for people.
  const auto text = RunHyxel("dump --limit 1 " + f.bin);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("particleCount: 10\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("magic: 0x00FABADA\n"), std::string::npos) << text.out;
}

TEST(ParticleCommandsTest, BadFilesGiveOneLineAndExitCodeOne) {
  Fixtures f;
  auto bytes = testing::ReadFileBytes(f.bin);
  // The record starting at byte 698 would run to byte 812, so only two of its 114 bytes are left.
  bytes.resize(700);
  const std::string cut = f.dir.File("cut.bin");
  WriteFileBytes(cut, bytes);
  const std::string unknown = f.dir.File("notes.txt");
  WriteFileBytes(unknown, {'h', 'i'});

  struct Case {
    std::string arguments;
    int exitCode;
    std::string err;
  };
  // Problems with a file give exit code 1 and one line of error text; a wrong command line gives
  // 2. An empty err matches any text, so the last two cases check the exit code alone.
  const Case cases[] = {
      {"info " + cut, 1,
       "hyxel: " + cut +
           ": particle BIN: particle record 3 of 10 needs 114 bytes at byte 698, but the file "
           "ends at byte 700\n"},
      {"dump " + unknown, 1, "hyxel: " + unknown + ": not a file format hyxel knows"},
      {"info " + f.dir.File("missing.bin"), 1,
       "hyxel: " + f.dir.File("missing.bin") + ": no such file\n"},
      {"info --percent abc " + f.bin, 2, ""},
      {"frobnicate", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      // Nothing may reach standard output before the failure is known, or a script could take part
      // of a result for a whole one.
      EXPECT_EQ(run.out, "");
    }
  }

  // The bad file comes second, so the count of 3 good shows that checking goes on after a failure.
  const auto check = RunHyxel("check " + f.bin + " " + cut + " " + f.hxc + " " + f.proxy);
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find(f.bin + ": ok (particle BIN)"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("3 good, 1 bad"), std::string::npos) << check.out;
  EXPECT_NE(check.err.find(cut + ": particle BIN: particle record 3"), std::string::npos);
  EXPECT_EQ(RunHyxel("check " + f.bin + " " + f.hxc).exitCode, 0);

  // A channel name's control characters reach the terminal escaped, in errors and dumps.
  for (const std::uint32_t type : std::initializer_list<std::uint32_t>{CHANNEL_FLOAT, 12}) {
    SCOPED_TRACE(type);
    const std::string odd = f.dir.File("odd.hxc");
    WriteFileBytes(odd, testing::HxcFileBytes(
                            3, 1, {Channel("\x1B]0;title\a", type, ValueBytes<float>({1}))}));
    const auto run = RunHyxel("dump " + odd);
    EXPECT_EQ(run.exitCode, type == 12 ? 1 : 0) << run.err;
    // The name may be on either stream, depending on the type, so both are searched together.
    EXPECT_NE((run.out + run.err).find("\\x1B]0;title\\x07"), std::string::npos)
        << run.out << run.err;
    // Finding the escaped form is not enough; no raw escape or bell character may appear beside
    // it.
    EXPECT_EQ((run.out + run.err).find_first_of("\x1B\a"), std::string::npos);
  }

  // A proxy frame that loads nothing shows the version it was read with; bytes whose
  // "version" is no proxy version are refused by it.
  TempDir dir;
  const std::string empty = dir.File("old.pxy");
  const std::string noise = dir.File("noise.pxy");
  WriteFileBytes(empty, testing::ProxyFileBytes(1.0f, {}, 1000));
  WriteFileBytes(noise, testing::ProxyFileBytes(-7.46e18f, {}, 5));
  // Both files are checked in one run: the empty frame is reported as good on standard output,
  // while the other sets the exit code and appears among the errors.
  const auto proxies = RunHyxel("check " + empty + " " + noise);
  EXPECT_EQ(proxies.exitCode, 1);
  EXPECT_NE(proxies.out.find(empty + ": ok (particle proxy, version 1, no particles)"),
            std::string::npos)
      << proxies.out;
  EXPECT_NE(proxies.err.find(noise + ": particle proxy: version -7.46e+18 is not a proxy version"),
            std::string::npos)
      << proxies.err;
}

// Follows the demo's frames from its own report to the files on disk and back through `check` and
// `info`.
TEST(ParticleCommandsTest, DemoWritesASequenceThatReadsBack) {
  TempDir dir;
  const std::string out = dir.File("splash");
  const auto run = RunHyxel("demo --out " + out);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> frames;
  std::vector<std::string> exported;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    // The frames and the exported round trip; the folder also holds the demo's preview image.
    if (entry.path().extension() != ".bin") continue;
    // Names starting with roundtrip_ are the exported copies; all other .bin files count as
    // generated frames.
    const std::string name = entry.path().filename().string();
    (name.rfind("roundtrip_", 0) == 0 ? exported : frames).push_back(name);
  }
  // Directory iteration has no fixed order. The frame numbers are padded with zeros, so sorting by
  // name also sorts by frame, which front() and back() below rely on.
  std::sort(frames.begin(), frames.end());
  ASSERT_GE(frames.size(), 3u);
  // The round trip: exported again through the particle exporter, one file per frame, each
  // imported again and matched against the generated frame.
  EXPECT_EQ(exported.size(), frames.size());
  // Frames are numbered from 0, so the index serves as the frame number in the message.
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    EXPECT_NE(run.out.find("round trip frame " + std::to_string(frame) +
                           ": 4000 particles match (count, ids, positions within float "
                           "precision)"),
              std::string::npos)
        << run.out;
  }
  EXPECT_EQ(frames.front(), "splash_00000.bin");
  std::string all;
  for (const std::string& frame : frames) {
    EXPECT_NE(run.out.find(frame + ", 4000 particles"), std::string::npos) << run.out;
    // The leading space separates the paths, so the result can follow the word check directly.
    all += " " + out + "/" + frame;
  }
  const auto check = RunHyxel("check" + all);
  EXPECT_EQ(check.exitCode, 0) << check.err;
  json info = RunJson("info --json " + out + "/" + frames.back());
  // Numbering from 0 makes the last frame the count minus one: 3 files would end with frame 2.
  EXPECT_EQ(info["frame"], static_cast<int>(frames.size()) - 1);
  EXPECT_EQ(info["particleCount"], 4000);

  // Without --out it names the fresh folder it wrote to.
  const auto fresh = RunHyxel("demo");
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  const std::string first = fresh.out.substr(0, fresh.out.find('\n'));
  // The folder is taken as the last word of the first output line, so that line must end with the
  // path and the path must contain no space.
  const std::string folder = first.substr(first.rfind(' ') + 1);
  EXPECT_TRUE(std::filesystem::exists(folder + "/splash_00000.bin")) << first;
  // The demo made this folder outside any TempDir of the test, so it is removed by hand.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hyxel
