// hyxel convert, checked by reading every output back with a reader of our own outside the
// program: a few lines of Python for PLY and CSV, the library's reader for BIN.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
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

// Prints a binary little-endian PLY's vertex properties as JSON: names and rows.
constexpr const char* kPlyReader = R"(
import json, struct, sys
data = open(sys.argv[1], 'rb').read()
end = data.index(b'end_header\n') + len(b'end_header\n')
lines = data[:end].decode('ascii').split('\n')
assert lines[0] == 'ply' and lines[1] == 'format binary_little_endian 1.0', lines[:2]
codes = {'char': 'b', 'uchar': 'B', 'short': 'h', 'ushort': 'H', 'int': 'i', 'uint': 'I',
         'float': 'f', 'double': 'd'}
count, names, types = 0, [], []
for words in (line.split() for line in lines[2:]):
    if words and words[0] == 'element':
        assert words[1] == 'vertex'
        count = int(words[2])
    elif words and words[0] == 'property':
        types.append(words[1]); names.append(words[2])
row = '<' + ''.join(codes[t] for t in types)
size = struct.calcsize(row)
assert len(data) - end == size * count, (len(data) - end, size, count)
rows = [list(struct.unpack_from(row, data, end + i * size)) for i in range(count)]
json.dump({'names': names, 'types': types, 'rows': rows}, sys.stdout)
)";

// Prints a CSV's header and rows as JSON, numbers as Python reads them.
constexpr const char* kCsvReader = R"(
import csv, json, sys
with open(sys.argv[1], newline='') as f:
    table = list(csv.reader(f))
number = lambda t: int(t) if t.lstrip('-').isdigit() else float(t)
json.dump({'names': table[0], 'rows': [[number(t) for t in r] for r in table[1:]]}, sys.stdout)
)";

// Runs an import of the modules the reader scripts use and discards the output. std::system gives
// 0 only when both the shell and python3 succeed, so a missing interpreter and a missing module
// both count as no Python.
bool HavePython() {
  return std::system("python3 -c 'import csv, json, struct' >/dev/null 2>&1") == 0;
}

// Puts the reader script into a temporary folder of its own, runs it on the file and parses what
// it printed. The folder is removed on return, which is fine because the JSON is held in memory by
// then.
json ReadBack(const char* reader, const std::string& file) {
  TempDir dir;
  const std::string script = dir.File("reader.py"), out = dir.File("out.json");
  { std::ofstream(script) << reader; }
  // The paths go to the shell unquoted, so they must hold no spaces or shell characters. When an
  // assert in the script fails, the status is nonzero and the incomplete JSON then makes the parse
  // below throw, which ends the test.
  const int status = std::system(("python3 " + script + " " + file + " >" + out).c_str());
  EXPECT_EQ(status, 0) << file;
  return json::parse(testing::ReadText(out));
}

// The columns a BIN frame converts to, and each one's value of a particle.
struct BinColumn {
  const char* name;
  // A plain function pointer is enough because the lambdas made by the macros below capture
  // nothing. The result is a double so that one signature serves float and integer fields: floats
  // convert exactly, a 64-bit id only up to 2^53.
  double (*value)(const BinParticle&);
};
#define HX_VEC(field, k) [](const BinParticle& p) { return double(p.field[k]); }
#define HX_ONE(field) [](const BinParticle& p) { return double(p.field); }
// The order is that of the output columns, since ExpectRows compares names and values by index.
// The position must stay in the first three entries, because ExpectRows scales those by their
// index.
const BinColumn kBinColumns[] = {
    {"x", HX_VEC(position, 0)},
    {"y", HX_VEC(position, 1)},
    {"z", HX_VEC(position, 2)},
    {"velocity_x", HX_VEC(velocity, 0)},
    {"velocity_y", HX_VEC(velocity, 1)},
    {"velocity_z", HX_VEC(velocity, 2)},
    {"force_x", HX_VEC(force, 0)},
    {"force_y", HX_VEC(force, 1)},
    {"force_z", HX_VEC(force, 2)},
    {"vorticity_x", HX_VEC(vorticity, 0)},
    {"vorticity_y", HX_VEC(vorticity, 1)},
    {"vorticity_z", HX_VEC(vorticity, 2)},
    {"nx", HX_VEC(normal, 0)},
    {"ny", HX_VEC(normal, 1)},
    {"nz", HX_VEC(normal, 2)},
    {"neighbors", HX_ONE(neighbors)},
    {"texture_u", HX_VEC(texture, 0)},
    {"texture_v", HX_VEC(texture, 1)},
    {"texture_w", HX_VEC(texture, 2)},
    {"infobit", HX_ONE(infobit)},
    {"age", HX_ONE(age)},
    {"isolation", HX_ONE(isolation)},
    {"viscosity", HX_ONE(viscosity)},
    {"density", HX_ONE(density)},
    {"pressure", HX_ONE(pressure)},
    {"mass", HX_ONE(mass)},
    {"temperature", HX_ONE(temperature)},
    {"id", HX_ONE(id)},
};
#undef HX_VEC
#undef HX_ONE

// The ids run from 0 to count - 1, so a particle's index is also its id; a count of 0 gives an
// empty frame.
std::vector<BinParticle> Particles(std::int64_t count) {
  std::vector<BinParticle> particles;
  for (std::int64_t id = 0; id < count; ++id) {
    BinParticle p = testing::MakeBinParticle(id);
    // For id 0 this gives -1e-7, so the text output also has to carry a sign and a very small
    // magnitude.
    p.position[0] = 0.1f * static_cast<float>(id) - 1e-7f;  // digits a float needs in full
    particles.push_back(p);
  }
  return particles;
}

// Every value of the table read back equals the particle's: the float it was (CSV holds a
// float's shortest digits, which read back to the same float), and the id exactly.
void ExpectRows(const json& table, const std::vector<BinParticle>& particles, double scale) {
  std::vector<std::string> names;
  for (const BinColumn& c : kBinColumns) names.push_back(c.name);
  // The loops below index rows and columns by these sizes, so a mismatch has to leave the function
  // here. An ASSERT in a helper returns only from the helper; the calling test goes on, marked as
  // failed.
  ASSERT_EQ(table["names"].get<std::vector<std::string>>(), names);
  ASSERT_EQ(table["rows"].size(), particles.size());
  for (std::size_t i = 0; i < particles.size(); ++i) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      double expected = kBinColumns[k].value(particles[i]);
      // Only x, y and z follow the scale. The product is formed in double and then rounded to
      // float once, to match a column that holds floats; at scale 1 this changes nothing.
      if (k < 3) expected = static_cast<float>(expected * scale);
      const double got = table["rows"][i][k].get<double>();
      // The id is compared as a double because a float holds whole numbers exactly only up to
      // 2^24; narrowing would let neighbouring large ids pass as equal.
      if (names[k] == "id") {
        EXPECT_EQ(got, expected) << "id of particle " << i;
      } else {
        // Both sides are narrowed to float because CSV text is read as a double: the text 0.1
        // gives the double 0.1, which differs from the float 0.1 widened to double, yet both round
        // to the same float.
        EXPECT_EQ(static_cast<float>(got), static_cast<float>(expected))
            << names[k] << " of particle " << i;
      }
    }
  }
}

// Converts one frame to both text and binary tables and checks them against the same particles,
// then repeats the CSV with thinning and scaling. The output folder does not exist beforehand, so
// convert has to create it.
TEST(ConvertCommandTest, BinFramesBecomePlyAndCsvWithEveryField) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to read the outputs back";
  TempDir dir;
  const std::string in = dir.File("splash_00003.bin");
  const std::vector<BinParticle> particles = Particles(10);
  testing::WriteBinFrame(in, 12, particles);
  for (const char* extension : {"ply", "csv"}) {
    SCOPED_TRACE(extension);
    const std::string out = dir.File(std::string("out/frame.") + extension);
    const auto run = RunHyxel("convert " + in + " " + out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, out + ": 10 particles from " + in + "\n");
    // Wrapping one side in std::string compares the characters; two const char pointers would
    // compare addresses.
    const json table = ReadBack(extension == std::string("ply") ? kPlyReader : kCsvReader, out);
    ExpectRows(table, particles, 1.0);
  }
  const json ply = ReadBack(kPlyReader, dir.File("out/frame.ply"));
  EXPECT_EQ(ply["types"][0], "float");
  EXPECT_EQ(ply["types"][15], "int");  // ids that fit 32 bits are written as int

  // --percent keeps the particles the importer would (even ids at 50), --scale scales x, y, z.
  const std::string half = dir.File("half.csv");
  ASSERT_EQ(RunHyxel("convert --percent 50 --scale 2.5 " + in + " " + half).exitCode, 0);
  std::vector<BinParticle> even;
  for (const BinParticle& p : particles) {
    // Of the ids 0 to 9 this keeps 0, 2, 4, 6 and 8 in their original order, so the output must
    // have five rows, not merely half of the values somewhere.
    if (p.id % 2 == 0) even.push_back(p);
  }
  ExpectRows(ReadBack(kCsvReader, half), even, 2.5);
}

// The PLY type of the id column depends on the range of ids in the frame. Each case writes a frame
// whose ids just need one of the choices and checks the column names, the type of the first id
// column and the values.
TEST(ConvertCommandTest, WideIdsStayExactInPly) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to read the outputs back";
  TempDir dir;
  struct Case {
    std::vector<std::int64_t> ids;
    std::vector<std::string> columns;  // the id's columns
    std::vector<std::string> types;
  };
  // The low digits are the point: 2^60 + 5 rounds to 2^60 as a double, so a conversion through
  // double would lose the 5.
  const std::int64_t big = (std::int64_t{1} << 60) + 5;  // beyond a double's 53 bits
  // 7 and -3 fit a signed 32-bit int; 4,000,000,000 is above 2,147,483,647 but below 2^32, so it
  // needs uint; -1 together with 2^40 fits neither, but a double holds both exactly; 2^60 + 5 fits
  // none of them and is split into two columns.
  const Case cases[] = {
      {{-3, 7}, {"id"}, {"int"}},
      {{0, 4'000'000'000}, {"id"}, {"uint"}},
      {{-1, 1LL << 40}, {"id"}, {"double"}},
      {{big, -big}, {"id_high", "id_low"}, {"int", "uint"}},
  };
  for (const Case& c : cases) {
    std::vector<BinParticle> particles;
    for (const std::int64_t id : c.ids) particles.push_back(testing::MakeBinParticle(id));
    const std::string in = dir.File("ids.bin"), out = dir.File("ids.ply");
    testing::WriteBinFrame(in, 12, particles);
    ASSERT_EQ(RunHyxel("convert " + in + " " + out).exitCode, 0);
    const json table = ReadBack(kPlyReader, out);
    const auto names = table["names"].get<std::vector<std::string>>();
    // The id columns come last, so their start is counted back from the end: one column back for a
    // single id, two for a split one.
    const std::size_t at = names.size() - c.columns.size();
    EXPECT_EQ(std::vector<std::string>(names.begin() + at, names.end()), c.columns);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      const json& row = table["rows"][i];
      EXPECT_EQ(table["types"][at], c.types[0]);
      if (c.columns.size() == 1) {
        EXPECT_EQ(row[at].get<double>(), static_cast<double>(c.ids[i]));
      } else {
        // The halves are read as integers, and the high one carries the sign while the low one is
        // unsigned. For -(2^60 + 5) the high half is -268435457 and the low half 4294967291; high
        // times 2^32 plus low gives the id back.
        const auto high = row[at].get<std::int64_t>(), low = row[at + 1].get<std::int64_t>();
        EXPECT_EQ(high * 4294967296LL + low, c.ids[i]);
      }
    }
  }
}

// Channels that exercise each naming rule: position comes first as x, y, z although id is stored
// before it, the space in "my speed" becomes an underscore, the two parts of uv get _x and _y, and
// the scalar channel x, whose name position has taken, becomes x_2.
TEST(ConvertCommandTest, HxcChannelsBecomeColumnsByName) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to read the outputs back";
  TempDir dir;
  const std::string in = dir.File("fluid.hxc");
  testing::WriteFileBytes(
      in, testing::HxcFileBytes(
              3, 2,
              {Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({4, 9})),
               Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, 4, 5, 6})),
               Channel("my speed", CHANNEL_DOUBLE, ValueBytes<double>({0.1, 0.25})),
               Channel("uv", CHANNEL_FLOAT2, ValueBytes<float>({0.5f, 1.5f, 2.5f, 3.5f})),
               Channel("x", CHANNEL_INT32, ValueBytes<std::int32_t>({-7, 8})),
               Channel("wet", CHANNEL_BOOL, testing::Bytes{1, 0})}));
  const std::string out = dir.File("fluid.csv");
  ASSERT_EQ(RunHyxel("convert " + in + " " + out).exitCode, 0);
  const json table = ReadBack(kCsvReader, out);
  EXPECT_EQ(table["names"], json({"x", "y", "z", "id", "my_speed", "uv_x", "uv_y", "x_2", "wet"}));
  // The JSON library compares integers and floats by value, so the 1 read from CSV and the 1.0
  // read from PLY both match the 1 here. The 0.1 would not match had the double channel been
  // written as float.
  EXPECT_EQ(table["rows"], json::parse("[[1, 2, 3, 4, 0.1, 0.5, 1.5, -7, 1],"
                                       " [4, 5, 6, 9, 0.25, 2.5, 3.5, 8, 0]]"));
  const std::string ply = dir.File("fluid.ply");
  ASSERT_EQ(RunHyxel("convert " + in + " " + ply).exitCode, 0);
  const json plyTable = ReadBack(kPlyReader, ply);
  EXPECT_EQ(plyTable["names"], table["names"]);
  EXPECT_EQ(plyTable["rows"], table["rows"]);
  // The 64-bit id channel comes out as int because 4 and 9 fit, and the bool channel as char with
  // the values 1 and 0. The double channel keeps its width.
  EXPECT_EQ(plyTable["types"],
            json({"float", "float", "float", "int", "double", "float", "float", "int", "char"}));
}

// Reads a frame back with the library. When the file does not open, the failure is recorded, the
// result is empty and `version` keeps the caller's value, so callers check the size before they
// index.
std::vector<BinParticle> ReadBin(const std::string& path, std::int16_t& version) {
  auto record = OpenBinParticleFile(path, false);
  EXPECT_NE(record, nullptr) << path;
  if (record == nullptr) return {};
  EXPECT_EQ(ReadBinParticleFrame(record.get(), 100.0f), 1) << record->error;
  version = record->version;
  return record->particles;
}

// Goes through kBinColumns so that a failure names the field. Ids are compared as doubles, which
// is exact for the small ones passed here.
void ExpectSameParticle(const BinParticle& a, const BinParticle& b) {
  for (const BinColumn& c : kBinColumns) EXPECT_EQ(c.value(a), c.value(b)) << c.name;
}

// Converts the same particles from a BIN and from a proxy file to each BIN version and reads the
// results back. Without a --version option the output is expected to be version 12.
TEST(ConvertCommandTest, BinOutputInEveryVersionFromEveryParticleFormat) {
  TempDir dir;
  const std::string bin = dir.File("a.bin"), proxy = dir.File("a.pxy");
  const std::vector<BinParticle> particles = Particles(4);
  testing::WriteBinFrame(bin, 12, particles);
  // The proxies repeat id, position and velocity of the BIN particles, so one list serves as the
  // expectation for both inputs.
  std::vector<ProxyParticle> proxies;
  for (const BinParticle& p : particles) {
    proxies.push_back({p.id,
                       {p.position[0], p.position[1], p.position[2]},
                       {p.velocity[0], p.velocity[1], p.velocity[2]}});
  }
  testing::WriteFileBytes(proxy, testing::ProxyFileBytes(3.0f, proxies));
  for (const char* version : {"", "9", "11", "12"}) {
    SCOPED_TRACE(version);
    const std::string option = *version ? std::string(" --version ") + version : "";
    const std::string out = dir.File("out.bin"), fromProxy = dir.File("proxy.bin");
    ASSERT_EQ(RunHyxel("convert" + option + " " + bin + " " + out).exitCode, 0);
    ASSERT_EQ(RunHyxel("convert" + option + " " + proxy + " " + fromProxy).exitCode, 0);
    std::int16_t written = 0;
    const auto back = ReadBin(out, written);
    EXPECT_EQ(written, *version ? std::atoi(version) : 12);
    ASSERT_EQ(back.size(), particles.size());
    for (std::size_t i = 0; i < back.size(); ++i) ExpectSameParticle(back[i], particles[i]);
    const auto proxyBack = ReadBin(fromProxy, written);
    ASSERT_EQ(proxyBack.size(), particles.size());
    for (std::size_t i = 0; i < proxyBack.size(); ++i) {
      BinParticle expected;  // the proxy's fields, every other one zero
      expected.id = particles[i].id;
      std::copy(std::begin(particles[i].position), std::end(particles[i].position),
                expected.position);
      std::copy(std::begin(particles[i].velocity), std::end(particles[i].velocity),
                expected.velocity);
      ExpectSameParticle(proxyBack[i], expected);
    }
  }

  // A 64-bit id does not fit an old version: refused, and no file is left.
  testing::WriteBinFrame(bin, 12, {testing::MakeBinParticle(std::int64_t{1} << 33)});
  const auto run = RunHyxel("convert --version 11 " + bin + " " + dir.File("old.bin"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("has id 8589934592, which a version 11 file cannot hold"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("old.bin")));
}

// Each case expects one exit code and a piece of the message. Mistakes in the arguments give 2;
// input that cannot be read and output that cannot be created give 1.
TEST(ConvertCommandTest, RefusesWhatItCannotDoWithAMessage) {
  TempDir dir;
  const std::string in = dir.File("a.bin");
  testing::WriteBinFrame(in, 12, Particles(2));
  testing::WriteFileBytes(dir.File("scene.sd"), {1, 2, 3});
  struct Case {
    std::string arguments;
    int exitCode;
    std::string err;
  };
  // The table only names paths. The FIFO and the truncated cut.bin that some cases refer to are
  // made after it and before the loop, and gone.bin must never be made.
  const Case cases[] = {
      {in + " " + dir.File("a.xyz"), 2, ".xyz is not written from particle BIN frames (."},
      {in + " " + dir.File("noext"), 2, "no extension to choose the format by"},
      {in + " " + in, 2, "is the input file"},
      {"--version 10 " + in + " " + dir.File("b.bin"), 2, "--version 10: a BIN version is 9, 11"},
      {"--version 9 " + in + " " + dir.File("b.ply"), 2, "--version applies to .bin output"},
      {"--percent abc " + in + " " + dir.File("b.ply"), 2, "--percent abc: not a number"},
      {"--percent 101 " + in + " " + dir.File("b.ply"), 2, "--percent 101: above 100"},
      {"--scale nan " + in + " " + dir.File("b.ply"), 2, "--scale nan: not a finite number"},
      {"--jobs 0 " + in + " " + dir.File("b.ply"), 2,
       "--jobs 0: the number of threads is a whole number from 1 to 1024"},
      {"--sequence " + in + " " + dir.File("b.ply"), 2, "needs one run of # where the frame"},
      {dir.File("gone.bin") + " " + dir.File("b.ply"), 1, dir.File("gone.bin") + ": no such file"},
      {dir.path().string() + " " + dir.File("b.ply"), 1, ": is a folder"},
      // A frame that does not read leaves no output folder made for it.
      {dir.File("cut.bin") + " " + dir.File("new/b.ply"), 1, "cut.bin: the fluid name needs"},
      {"--sequence " + dir.File("cut.bin") + " " + dir.File("new/b_#.ply"), 1, "cut.bin: the"},
      {in + " " + dir.File(std::string(300, 'n') + ".ply"), 1,
       "cannot create " + dir.File(std::string(300, 'n') + ".ply") + ": File name too long"},
      // Renaming over a FIFO (or a device) would put a plain file in its place.
      {in + " " + dir.File("pipe.ply"), 1,
       "cannot write " + dir.File("pipe.ply") + ": not a regular file"},
  };
  ASSERT_EQ(::mkfifo(dir.File("pipe.ply").c_str(), 0600), 0);
  testing::Bytes cut = testing::ReadFileBytes(in);
  // At 100 bytes the file ends within the header, at the fluid name, which is what the cut.bin
  // cases expect to be told.
  cut.resize(100);
  testing::WriteFileBytes(dir.File("cut.bin"), cut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel("convert " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // Checked after every case, since the cases share these names: a file or folder left by one
    // refusal would otherwise be blamed on a later one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.ply")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
  }
  // The FIFO must still be one at the end; a regular file here would mean that the output had been
  // renamed over it.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.ply")));
}

// The output path is a symbolic link to an existing file. The new frame must land in the link's
// target, and the link itself must survive.
TEST(ConvertCommandTest, AnOutputThatIsALinkIsWrittenThroughIt) {
  TempDir dir;
  const std::string in = dir.File("a.bin");
  testing::WriteBinFrame(in, 12, Particles(3));
  std::filesystem::create_directory(dir.path() / "store");
  testing::WriteFileBytes(dir.File("store/b.bin"), {'o', 'l', 'd'});
  // A relative target is resolved from the folder that holds the link, so it points to the store
  // folder beside it.
  std::filesystem::create_symlink("store/b.bin", dir.path() / "b.bin");
  // Version 9 differs from the input's 12, so the version read back proves that the file was
  // written by this run and is no plain copy.
  const auto run = RunHyxel("convert --version 9 " + in + " " + dir.File("b.bin"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "b.bin"));
  auto record = OpenBinParticleFile(dir.File("store/b.bin"), false);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(ReadBinParticleFrame(record.get(), 100.0f), 1) << record->error;
  EXPECT_EQ(record->version, 9);
  EXPECT_EQ(record->loadedCount, 3);
  // The store folder must hold b.bin alone; a temporary file left beside the target would make the
  // count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "store"), {}), 1);
}

// Makes the write fail after it has begun and checks that the earlier output keeps its bytes and
// that nothing else stays in the folder.
TEST(ConvertCommandTest, AFailedWriteLeavesTheOldOutputAndNoTemporaryFile) {
  TempDir dir;
  const std::string in = dir.File("a.bin"), out = dir.File("old.ply");
  // Written by the test process, outside the limit set below. With 2000 particles the positions
  // alone take 24,000 bytes as floats, so the PLY is certain to pass 8 KiB.
  testing::WriteBinFrame(in, 12, Particles(2000));
  testing::WriteFileBytes(out, {'o', 'l', 'd'});
  // A file size limit of 8 KiB makes the write fail part way, as a full disk would.
  const char* binary = std::getenv("HYXEL_BINARY_DIR");
  ASSERT_NE(binary, nullptr);
  // Passing the limit raises SIGXFSZ, which would kill the program. The empty trap ignores it, the
  // ignored state is inherited by the program, and the write returns an error it can report.
  // ulimit counts in blocks of 512 bytes, so 16 of them are 8192, and it binds only this shell and
  // its children.
  const std::string command = "trap '' XFSZ; ulimit -f 16; " + std::string(binary) +
                              "/tools/hyxel/hyxel convert " + in + " " + out + " 2>" +
                              dir.File("err");
  const int status = std::system(("sh -c \"" + command + "\"").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(testing::ReadText(dir.File("err")).find(out), std::string::npos);
  // The old bytes show that the output was not opened for writing in place, which would have
  // truncated it before the failure.
  EXPECT_EQ(testing::ReadFileBytes(out), (testing::Bytes{'o', 'l', 'd'}));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
  }
  EXPECT_EQ(files, 3u);  // a.bin, old.ply, err
}

// Frame n holds n particles, so the total is 1 + 2 + 5 = 8 and the size of each output tells which
// frame it came from.
TEST(ConvertCommandTest, SequenceWritesEveryFrameOnDiskByThePattern) {
  TempDir dir;
  for (const int frame : {1, 2, 5}) {
    testing::WriteBinFrame(dir.File("s_000" + std::to_string(frame) + ".bin"), 12,
                           Particles(frame));
  }
  const std::string pattern = dir.File("out/c_###.bin");
  // The frame named is 2, yet frame 1 is converted as well: the whole sequence on disk is taken,
  // not only what follows the given file. The gap is reported on the error stream but leaves the
  // exit code at 0.
  const auto run = RunHyxel("convert --sequence " + dir.File("s_0002.bin") + " " + pattern);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, pattern + ": 3 of 3 frames converted (1 to 5, 8 particles)\n");
  EXPECT_EQ(run.err, "hyxel: " + dir.File("s_0003.bin") + " to " + dir.File("s_0004.bin") +
                         ": frames 3 to 4 are missing (not converted)\n");
  for (const int frame : {1, 2, 5}) {
    std::int16_t version = 0;
    // The three # signs set the width of the number, so frame 5 is written to c_005.bin although
    // the input has four digits.
    EXPECT_EQ(ReadBin(dir.File("out/c_00" + std::to_string(frame) + ".bin"), version).size(),
              static_cast<std::size_t>(frame));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/c_003.bin")));
}

TEST(ConvertCommandTest, SequenceFramesConvertOnSeveralThreadsAsOnOne) {
  // 30 frames of different sizes, frame 12 cut short: every thread count writes the same
  // files and says the same, in frame order.
  TempDir dir;
  for (int frame = 0; frame < 30; ++frame) {
    const std::string path = dir.File("s_" + std::to_string(1000 + frame) + ".bin");
    // The frames grow from 1 to 204 particles, so several threads are likely to finish them out of
    // order.
    testing::WriteBinFrame(path, 12, Particles(frame * 7 + 1));
    if (frame == 12) {
      auto bytes = testing::ReadFileBytes(path);
      // Half of the file is missing, so this frame opens as a file but cannot be read to its end.
      bytes.resize(bytes.size() / 2);
      testing::WriteFileBytes(path, bytes);
    }
  }
  // Each run writes to the folder it is given, so the output of one thread can be kept and
  // compared with the later runs.
  const auto convert = [&dir](const std::string& jobs, const std::string& folder) {
    return RunHyxel("convert --sequence " + jobs + " " + dir.File("s_1000.bin") + " " +
                    dir.File(folder + "/c_####.csv"));
  };
  const auto one = convert("--jobs 1", "one");
  // One bad frame makes the exit code 1 but does not stop the rest: the other 29 are still
  // written.
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_NE(one.out.find("29 of 30 frames converted (1000 to 1029"), std::string::npos) << one.out;
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the bad frame's path. The newline count below then shows that it is the only message.
  EXPECT_EQ(one.err.rfind("hyxel: " + dir.File("s_1012.bin") + ": ", 0), 0u) << one.err;
  EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 1) << one.err;
  // The second entry passes no --jobs option, so the program's own choice of thread count is held
  // to the same result.
  for (const std::string jobs : {"--jobs 4", ""}) {
    SCOPED_TRACE(jobs);
    const auto run = convert(jobs, "many");
    EXPECT_EQ(run.exitCode, one.exitCode);
    std::string expected = one.out;
    // The summary starts with the output pattern, so replacing the leading folder path is enough
    // to turn the one-thread text into the expected one.
    expected.replace(0, dir.File("one").size(), dir.File("many"));
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, one.err);
    for (int frame = 0; frame < 30; ++frame) {
      const std::string name = "/c_" + std::to_string(1000 + frame) + ".csv";
      // Frame 12 must have no file at all, not even a partial one, while each of the others must
      // exist.
      EXPECT_EQ(std::filesystem::exists(dir.File("many" + name)), frame != 12) << name;
      if (frame != 12) {
        EXPECT_EQ(testing::ReadFileBytes(dir.File("many" + name)),
                  testing::ReadFileBytes(dir.File("one" + name)))
            << name;
      }
    }
    // Cleared so that the next round cannot pass on files left by this one.
    std::filesystem::remove_all(dir.File("many"));
  }
}

}  // namespace
}  // namespace hyxel
