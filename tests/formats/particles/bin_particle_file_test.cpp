// Reading and writing particle BIN frames, and their bad inputs.

#include "formats/particles/bin_particle_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::MakeBinParticle;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteBinFrame;
using testing::WriteFileBytes;

// Opens the file anew, reads it once and checks the result code against what the caller expects, 1
// for success or 0 for failure. The record comes back in both cases, so tests of bad files can
// look at its error text and at what it still holds.
std::unique_ptr<BinParticleFile> ReadBin(const std::string& path, float percent, int expected) {
  auto record = OpenBinParticleFile(path, false);
  EXPECT_NE(record, nullptr) << path;
  // A fatal ASSERT cannot be used in a function that returns a value, so the null record is caught
  // by hand before it is dereferenced. Callers get the null back.
  if (record == nullptr) return record;
  EXPECT_EQ(ReadBinParticleFrame(record.get(), percent), expected) << record->error;
  return record;
}

// Vectors are compared by their bytes, scalars by ==. A NaN in a scalar would therefore fail even
// against itself, so the particles passed in should hold ordinary numbers there.
void ExpectSameParticle(const BinParticle& a, const BinParticle& b) {
  EXPECT_EQ(std::memcmp(a.position, b.position, sizeof(a.position)), 0);
  EXPECT_EQ(std::memcmp(a.velocity, b.velocity, sizeof(a.velocity)), 0);
  EXPECT_EQ(std::memcmp(a.force, b.force, sizeof(a.force)), 0);
  EXPECT_EQ(std::memcmp(a.vorticity, b.vorticity, sizeof(a.vorticity)), 0);
  EXPECT_EQ(std::memcmp(a.normal, b.normal, sizeof(a.normal)), 0);
  EXPECT_EQ(std::memcmp(a.texture, b.texture, sizeof(a.texture)), 0);
  EXPECT_EQ(a.neighbors, b.neighbors);
  EXPECT_EQ(a.infobit, b.infobit);
  EXPECT_EQ(a.age, b.age);
  EXPECT_EQ(a.isolation, b.isolation);
  EXPECT_EQ(a.viscosity, b.viscosity);
  EXPECT_EQ(a.density, b.density);
  EXPECT_EQ(a.pressure, b.pressure);
  EXPECT_EQ(a.mass, b.mass);
  EXPECT_EQ(a.temperature, b.temperature);
  EXPECT_EQ(a.id, b.id);
}

// The same three particles go through both layouts. The expected file sizes pin the record length:
// 356 header bytes and 3 * 114 give 698, with 6 bytes after the records; for version 9, 356 and 3
// * 110 give 686, with 5 bytes after them.
TEST(BinParticleFileTest, WritesAndReadsBackEveryFieldInBothRecordSizes) {
  struct Case {
    std::int16_t version;
    std::size_t fileSize;
  };
  for (const Case c : {Case{12, 704}, Case{9, 691}}) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    const std::string path = dir.File("splash_00007.bin");
    // Id -1 checks the sign extension of 32-bit ids; 2^40 + 3 a full 64-bit id.
    std::vector<BinParticle> particles = {MakeBinParticle(0), MakeBinParticle(-1),
                                          MakeBinParticle(5)};
    // Just for the layout with 8-byte ids; a 4-byte id could not hold this value and the
    // comparison at the end would fail.
    if (c.version >= 12) particles[2].id = (std::int64_t{1} << 40) + 3;
    WriteBinFrame(path, c.version, particles);
    const Bytes bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), c.fileSize);
    // The magic 0x00FABADA is stored low byte first, so the file starts with 0xDA and its fourth
    // byte is zero.
    EXPECT_EQ(bytes[0], 0xDA);
    EXPECT_EQ(bytes[3], 0x00);

    auto record = ReadBin(path, 100.0f, 1);
    EXPECT_EQ(record->name, "splash");
    EXPECT_EQ(record->version, c.version);
    EXPECT_EQ(record->frame, 7);
    EXPECT_EQ(record->fps, 25);
    EXPECT_EQ(record->particleCount, 3);
    // Both counts are asserted before the loop, which indexes three particles without looking
    // again.
    ASSERT_EQ(record->loadedCount, 3);
    ASSERT_EQ(record->particles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) ExpectSameParticle(record->particles[i], particles[i]);
  }
}

// Records built byte by byte, every byte of them different: each field reads the bytes at
// its offset of the record layout, whatever path decodes them.
TEST(BinParticleFileTest, EachFieldReadsTheBytesAtItsOffsetOfTheRecord) {
  for (const std::int16_t version : {std::int16_t{12}, std::int16_t{9}}) {
    SCOPED_TRACE(version);
    // The layouts differ in the id alone, 8 bytes against 4; the bytes before offset 106 lie the
    // same way in both.
    const std::size_t recordSize = version >= 12 ? 114 : 110;
    TempDir dir;
    const std::string path = dir.File("bytes.bin");
    // Real particles are written first to get a valid header and file ending. The loop below then
    // replaces just the record bytes.
    WriteBinFrame(path, version, {MakeBinParticle(1), MakeBinParticle(2)});
    Bytes bytes = ReadFileBytes(path);
    // 37 is odd, so 37 * i + 11 modulo 256 repeats after 256 steps at the earliest. The two
    // records take at most 228 bytes, hence no two are equal: 11, 48, 85 and so on. A field read
    // from a wrong offset cannot match by chance.
    for (std::size_t i = 0; i < 2 * recordSize; ++i) {
      bytes[kBinParticleHeaderSize + i] = static_cast<std::uint8_t>(37 * i + 11);
    }
    WriteFileBytes(path, bytes);
    const auto record = ReadBin(path, 100.0f, 1);
    ASSERT_EQ(record->particles.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      const std::uint8_t* r = bytes.data() + kBinParticleHeaderSize + k * recordSize;
      const BinParticle& p = record->particles[k];
      // The second argument serves as type and as storage: at(76, std::uint16_t{}) copies two
      // bytes over the zero and returns them. memcpy is needed because the offsets inside a record
      // are not aligned for the wider types.
      const auto at = [r](std::size_t offset, auto value) {
        std::memcpy(&value, r + offset, sizeof(value));
        return value;
      };
      // Compared as integers because arbitrary bytes may form a NaN, which is unequal to itself as
      // a float. The texture starts at 64 and not at 60, since the neighbor count lies between it
      // and the normal.
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.position[c]), at(0 + 4 * c, std::uint32_t{}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.velocity[c]), at(12 + 4 * c, std::uint32_t{}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.force[c]), at(24 + 4 * c, std::uint32_t{}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.vorticity[c]), at(36 + 4 * c, std::uint32_t{}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.normal[c]), at(48 + 4 * c, std::uint32_t{}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.texture[c]), at(64 + 4 * c, std::uint32_t{}));
      }
      EXPECT_EQ(p.neighbors, at(60, std::int32_t{}));
      EXPECT_EQ(p.infobit, at(76, std::uint16_t{}));
      // The order of this list is the order in the record: age at 78, isolation at 82, up to
      // temperature at 102. The loop computes the offsets from the position in the list, so
      // reordering it breaks the check.
      const float* scalars[] = {&p.age,      &p.isolation, &p.viscosity,  &p.density,
                                &p.pressure, &p.mass,      &p.temperature};
      for (std::size_t f = 0; f < 7; ++f) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*scalars[f]), at(78 + 4 * f, std::uint32_t{}));
      }
      // A version 9 id is read as a signed 32-bit value and then widened, so its sign bit fills
      // the upper half.
      const std::int64_t id =
          version >= 12 ? at(106, std::int64_t{}) : std::int64_t{at(106, std::int32_t{})};
      EXPECT_EQ(p.id, id);
    }
  }
}

// In the expected lists the kept ids are the multiples of 100 / percent, rounded to the nearest
// integer. For 30 percent these are 0, 3.33, 6.67, 10, 13.33, 16.67 and 20, which gives 0, 3, 7,
// 10, 13, 17, 20. Above 100 the load is the same as at 100, and at 0 even id 0 is dropped.
TEST(BinParticleFileTest, LoadPercentageKeepsTheSameIdsInEveryFrame) {
  struct Case {
    float percent;
    std::vector<std::int64_t> ids;
  };
  const std::vector<Case> cases = {
      {50.0f, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
      {30.0f, {0, 3, 7, 10, 13, 17, 20}},
      {25.0f, {0, 4, 8, 12, 16, 20}},
      {10.0f, {0, 10, 20}},
      {100.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {150.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {0.0f, {}},
  };
  TempDir dir;
  const std::string path = dir.File("ids.bin");
  // Shuffled file order: the choice depends on the id, the result keeps file order.
  std::vector<BinParticle> particles;
  // Ids are written from 20 down to 0, so a choice made by position in the file would not give the
  // lists above for every percentage.
  for (std::int64_t id = 20; id >= 0; --id) particles.push_back(MakeBinParticle(id));
  WriteBinFrame(path, 12, particles);
  // One open record read again and again: each read starts over from the file's start.
  auto record = OpenBinParticleFile(path, false);
  ASSERT_NE(record, nullptr);
  // The cases follow each other on one record, with larger loads after smaller ones and an empty
  // one last, so particles left over from the read before would show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    ASSERT_EQ(ReadBinParticleFrame(record.get(), c.percent), 1) << record->error;
    std::vector<std::int64_t> ids;
    // Inserting at the front turns the order round. The file runs downwards, so the list comes out
    // ascending just when the reader kept the file order; a reader that sorted by id would fail
    // here.
    for (const BinParticle& p : record->particles) ids.insert(ids.begin(), p.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(record->loadedCount, static_cast<std::int32_t>(c.ids.size()));
    // The header's count stays as it is in the file, whatever part was loaded.
    EXPECT_EQ(record->particleCount, 21);
    // The kept records are whole, not just their ids.
    for (const BinParticle& p : record->particles) ExpectSameParticle(p, MakeBinParticle(p.id));
  }
}

// A count of zero is a valid frame: the read reports success and an empty result, not an error.
TEST(BinParticleFileTest, ReadsAFrameWithoutParticles) {
  TempDir dir;
  const std::string path = dir.File("empty.bin");
  WriteBinFrame(path, 12, {});
  auto record = ReadBin(path, 100.0f, 1);
  EXPECT_EQ(record->loadedCount, 0);
  EXPECT_TRUE(record->particles.empty());
}

// Overwrites a little-endian value inside a file image.
template <typename T>
void Patch(Bytes& bytes, std::size_t offset, T value) {
  // T decides how many bytes change: an std::int32_t at 276 covers bytes 276 to 279. Offset and
  // size must lie inside the image, as nothing checks them here.
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

TEST(BinParticleFileTest, RefusesBadFilesWithAReason) {
  TempDir dir;
  const std::string good = dir.File("good.bin");
  WriteBinFrame(good, 12, {MakeBinParticle(1), MakeBinParticle(2), MakeBinParticle(3)});
  // Each case below takes its own copy of this image and damages one thing, so the reason found
  // can have one cause.
  const Bytes image = ReadFileBytes(good);  // 704 bytes: records at 356, 470, 584
  struct Case {
    const char* what;
    Bytes bytes;
    std::string reason;
  };
  std::vector<Case> cases;
  {
    Bytes b = image;
    Patch<std::uint32_t>(b, 0, 0xDADADADA);
    cases.push_back(
        {"mesh magic", b,
         "not a particle BIN file: the magic is 0xDADADADA, not 0x00FABADA (at byte 0)"});
  }
  {
    Bytes b = image;
    // The 16-bit version sits at byte 254; 8 is one below the 9 that the other tests read.
    Patch<std::int16_t>(b, 254, 8);
    cases.push_back({"version 8", b, "version 8 is not supported"});
  }
  // The particle count ends right at byte 280, so the header is readable up to there and the next
  // value, the radius, has no byte at all.
  cases.push_back({"cut in the header", Bytes(image.begin(), image.begin() + 280),
                   "the radius needs 4 bytes at byte 280, but the file ends at byte 280"});
  // Record 0 ends at 470. Record 1 would run to 584 but has 30 bytes, and the message names the
  // record's start and the file's end.
  cases.push_back({"cut in record 1", Bytes(image.begin(), image.begin() + 500),
                   "particle record 1 of 3 needs 114 bytes at byte 470, but the file ends at "
                   "byte 500"});
  {
    Bytes b = image;
    Patch<std::int32_t>(b, 276, -5);
    cases.push_back({"negative count", b, "the particle count -5 is negative (at byte 276)"});
  }
  {
    Bytes b = image;
    // The three real records end at 698, where the fourth finds 6 of its 114 bytes. The reader has
    // to name that record, counted from 0 as record 3, and must not fail on the sheer size of the
    // count.
    Patch<std::int32_t>(b, 276, 0x7FFFFFFF);
    cases.push_back({"impossible count", b, "particle record 3 of 2147483647 needs 114 bytes"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.bin");
    WriteFileBytes(path, c.bytes);
    // A partial load must give the same reason as a full one, even where the damaged record might
    // not have been selected.
    for (float percent : {100.0f, 50.0f}) {
      auto record = ReadBin(path, percent, 0);
      // The reason is searched for inside the message, so a case may give just the telling part of
      // it.
      EXPECT_NE(record->error.find(c.reason), std::string::npos) << record->error;
      EXPECT_EQ(record->loadedCount, 0);
      EXPECT_TRUE(record->particles.empty());
    }
  }
}

// Opening for writing, failing to write and closing must all leave the bytes on disk alone. Any
// change in when the target is replaced is caught by comparing the file before and after.
TEST(BinParticleFileTest, AFailedWriteLeavesTheExistingFrameAsItWas) {
  TempDir dir;
  const std::string path = dir.File("frame.bin");
  WriteBinFrame(path, 12, {MakeBinParticle(1)});
  const Bytes before = ReadFileBytes(path);

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Null marks the case
    // that closes the record without a write.
    void (*spoil)(BinParticleFile&);
    std::string reason;
  };
  const Case cases[] = {
      {"name too long", [](BinParticleFile& f) { f.name = std::string(250, 'x'); },
       "the fluid name is 250 characters long; at most 249 fit"},
      {"count beyond the particles", [](BinParticleFile& f) { f.particleCount = 2; },
       "the particle count 2 does not match the 1 particles held"},
      {"opened and closed without writing", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto record = OpenBinParticleFile(path, true);
    ASSERT_NE(record, nullptr);
    record->particles = {MakeBinParticle(9)};
    // Count and particles agree at first, so a refusal can come from the spoiled value alone.
    record->particleCount = 1;
    if (c.spoil != nullptr) {
      c.spoil(*record);
      EXPECT_EQ(WriteBinParticleFile(record.get()), 0);
      EXPECT_EQ(record->error, c.reason);
    }
    // Closing follows a failed write too, and the file is compared after it, so a close that still
    // moved something into place would be noticed.
    CloseBinParticleFile(record.get());
    EXPECT_EQ(ReadFileBytes(path), before);
    // No temporary file is left beside the frame.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  // These failures happen before there is a record to carry an error text, so null is the whole
  // answer: a missing directory for writing, a missing file for reading, and a path of 600
  // characters.
  EXPECT_EQ(OpenBinParticleFile(dir.File("missing/frame.bin"), true), nullptr);
  EXPECT_EQ(OpenBinParticleFile(dir.File("missing.bin"), false), nullptr);
  EXPECT_EQ(OpenBinParticleFile(std::string(600, 'a'), false), nullptr);
}

}  // namespace
}  // namespace hyxel
