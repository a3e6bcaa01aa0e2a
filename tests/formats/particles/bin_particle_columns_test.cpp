// Chosen fields of particle BIN frames read as columns, against the full read of the same
// files.

#include "formats/particles/bin_particle_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::MakeBinParticle;
using testing::TempDir;
using testing::WriteBinFrame;

// The bytes of one field of a decoded particle, as a column holds them.
std::vector<std::byte> FieldBytes(const BinParticle& p, BinField field) {
  // Sizing the buffer from the column's own value size, not from the struct member, makes the copy
  // below take exactly the bytes one column row holds: 12 for a position, 2 for the infobit, 8 for
  // the id.
  std::vector<std::byte> out(BinColumnValueSize(field));
  // A field added to BinField needs a case in this switch too; without one the copy at the end
  // would start from a null pointer.
  const void* from = nullptr;
  switch (field) {
    case BIN_POSITION:
      from = p.position;
      break;
    case BIN_VELOCITY:
      from = p.velocity;
      break;
    case BIN_FORCE:
      from = p.force;
      break;
    case BIN_VORTICITY:
      from = p.vorticity;
      break;
    case BIN_NORMAL:
      from = p.normal;
      break;
    case BIN_NEIGHBORS:
      from = &p.neighbors;
      break;
    case BIN_TEXTURE:
      from = p.texture;
      break;
    case BIN_INFOBIT:
      from = &p.infobit;
      break;
    case BIN_AGE:
      from = &p.age;
      break;
    case BIN_ISOLATION:
      from = &p.isolation;
      break;
    case BIN_VISCOSITY:
      from = &p.viscosity;
      break;
    case BIN_DENSITY:
      from = &p.density;
      break;
    case BIN_PRESSURE:
      from = &p.pressure;
      break;
    case BIN_MASS:
      from = &p.mass;
      break;
    case BIN_TEMPERATURE:
      from = &p.temperature;
      break;
    case BIN_ID:
      from = &p.id;
      break;
  }
  std::memcpy(out.data(), from, out.size());
  return out;
}

// The full read is the reference here. Both reads open the same file separately, and their results
// are compared byte by byte for two record layouts and three load percentages.
TEST(BinParticleColumnsTest, EveryFieldMatchesTheFullReadAtEachPercentage) {
  std::vector<BinColumnRequest> every;
  // The index is cast straight to a field, so the enumerators have to run from 0 to kBinFieldCount
  // - 1 without gaps. The lookup in BinFieldLayouts() further down leans on the same numbering.
  for (std::size_t f = 0; f < kBinFieldCount; ++f) {
    every.push_back({static_cast<BinField>(f), std::nullopt});
  }
  for (const std::int16_t version : {std::int16_t{9}, std::int16_t{12}}) {
    TempDir dir;
    const std::string path = dir.File("splash_00001.bin");
    std::vector<BinParticle> particles;
    for (std::int64_t id = -3; id < 40; ++id) particles.push_back(MakeBinParticle(id));
    // This id needs more than 32 bits, while a version 9 record has room for four id bytes.
    // Expected values are therefore taken from the full read of the file and not from this vector,
    // which may hold more than the file can.
    particles.push_back(MakeBinParticle((std::int64_t{1} << 40) + 6));
    WriteBinFrame(path, version, particles);
    // 100 takes the whole frame, 30 forces a selection by id, and 0 selects nothing. At 0 the
    // columns must still be there, one for each field, with no bytes in them.
    for (const float percent : {100.0f, 30.0f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << "version " << version << ", " << percent << "%");
      auto full = OpenBinParticleFile(path, false);
      ASSERT_EQ(ReadBinParticleFrame(full.get(), percent), 1) << full->error;
      auto record = OpenBinParticleFile(path, false);
      BinParticleColumns read;
      ASSERT_EQ(ReadBinParticleColumns(record.get(), percent, every, read), 1) << record->error;
      EXPECT_EQ(record->loadedCount, full->loadedCount);
      EXPECT_EQ(record->frame, full->frame);
      // Columns are handed back through the separate result, so the record carries the counts and
      // the frame number but no decoded particles.
      EXPECT_TRUE(record->particles.empty());
      ASSERT_EQ(read.columns.size(), kBinFieldCount);
      for (const BinParticleColumn& column : read.columns) {
        SCOPED_TRACE(BinFieldLayouts()[column.field].name);
        const std::size_t size = BinColumnValueSize(column.field);
        // Checked before the loop because the loop indexes by the full read's particle count; a
        // shorter column would be read past its end.
        ASSERT_EQ(column.values.size(), full->particles.size() * size);
        for (std::size_t i = 0; i < full->particles.size(); ++i) {
          const auto want = FieldBytes(full->particles[i], column.field);
          // Comparing bytes and not floats tells 0.0 from -0.0 and accepts a NaN that has the same
          // bits on both sides.
          ASSERT_EQ(std::memcmp(column.values.data() + i * size, want.data(), size), 0) << i;
        }
      }
    }
  }
}

// BIN_ID is asked for twice around BIN_POSITION. The repeat adds no third column, and the id keeps
// the place of its first request.
TEST(BinParticleColumnsTest, TakesEachFieldOnceInTheOrderAsked) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  WriteBinFrame(path, 12, {MakeBinParticle(4), MakeBinParticle(9)});
  auto record = OpenBinParticleFile(path, false);
  BinParticleColumns read;
  const std::vector<BinColumnRequest> fields = {
      {BIN_ID, std::nullopt}, {BIN_POSITION, std::nullopt}, {BIN_ID, std::nullopt}};
  ASSERT_EQ(ReadBinParticleColumns(record.get(), 100.0f, fields, read), 1);
  ASSERT_EQ(read.columns.size(), 2u);
  EXPECT_EQ(read.columns[0].field, BIN_ID);
  EXPECT_EQ(read.columns[1].field, BIN_POSITION);
  std::int64_t ids[2];
  // Column values are plain bytes, so they are copied into typed storage before use. Two ids of 8
  // bytes fill the 16 bytes of the array.
  std::memcpy(ids, read.columns[0].values.data(), sizeof ids);
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 9);
  EXPECT_EQ(BinFieldOfName("temperature"), BIN_TEMPERATURE);
  EXPECT_EQ(BinFieldOfName("colour"), std::nullopt);
}

TEST(BinParticleColumnsTest, VectorsAreMultipliedByTheirMatrixAsTheyAreTaken) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  BinParticle particle = MakeBinParticle(3);
  // A plain matrix product would add 0 * infinity, which is NaN, to the second and third results.
  // Zero factors have to be left out of the sum for the checks below to hold.
  particle.velocity[0] = std::numeric_limits<float>::infinity();
  // Adding a positive zero to -0.0 gives +0.0, so summing the zero terms would lose this sign.
  particle.position[0] = -0.0f;
  WriteBinFrame(path, 12, {particle});
  // Y-up to Z-up, twice as large: (x, y, z) -> (2x, -2z, 2y).
  const std::array<std::array<float, 3>, 3> turn = {{{2, 0, 0}, {0, 0, -2}, {0, 2, 0}}};
  // The id gets a matrix as well, to show that a request with one is accepted for a field that is
  // not a vector.
  const std::vector<BinColumnRequest> fields = {
      {BIN_VELOCITY, turn}, {BIN_POSITION, turn}, {BIN_ID, turn}};
  auto record = OpenBinParticleFile(path, false);
  BinParticleColumns read;
  ASSERT_EQ(ReadBinParticleColumns(record.get(), 100.0f, fields, read), 1);
  for (const BinParticleColumn& column : {read.columns[0], read.columns[1]}) {
    // Expected values come from the particle as it was written, before any turning, so the checks
    // spell out the matrix by hand: the second result is -2 times the old z.
    const float* v = column.field == BIN_VELOCITY ? particle.velocity : particle.position;
    float got[3];
    std::memcpy(got, column.values.data(), sizeof got);
    EXPECT_EQ(got[0], 2 * v[0]);  // the infinity stays where it was, without NaN beside it
    EXPECT_EQ(got[1], -2 * v[2]);
    EXPECT_EQ(got[2], 2 * v[1]);
    // The equality above takes 0.0 and -0.0 as the same number, hence this separate look at the
    // sign bit.
    EXPECT_EQ(std::signbit(got[0]), std::signbit(v[0]));  // a -0.0 stays -0.0
  }
  std::int64_t id = 0;
  std::memcpy(&id, read.columns[2].values.data(), sizeof id);
  EXPECT_EQ(id, 3);  // no vector: the matrix is not used
}

// A frame of several pieces and a part of one, read at once by the shared read pool: every
// row lands where the full read puts its particle.
TEST(BinParticleColumnsTest, AFrameReadInPiecesMatchesTheFullRead) {
  TempDir dir;
  const std::string path = dir.File("large.bin");
  std::vector<BinParticle> particles;
  // Three full pieces and 1000 records more, so the last piece is shorter than the others and its
  // end has to come from the record count.
  const std::size_t count = 3 * kBinColumnsPieceRecords + 1000;
  for (std::size_t i = 0; i < count; ++i) {
    // Ids run -5, 2, 9, 16 and so on, different for each row, so a piece written to the wrong
    // place shows up as a wrong id. The cast comes before the subtraction to make the first one -5
    // instead of a wrapped unsigned value.
    particles.push_back(MakeBinParticle(static_cast<std::int64_t>(i * 7) - 5));
  }
  WriteBinFrame(path, 12, particles);
  auto full = OpenBinParticleFile(path, false);
  ASSERT_EQ(ReadBinParticleFrame(full.get(), 100.0f), 1) << full->error;
  // Maps (x, y, z) to (x, -z, y), which shows that the matrix reaches the rows of each piece and
  // not just the first.
  const std::array<std::array<float, 3>, 3> turn = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
  const std::vector<BinColumnRequest> fields = {
      {BIN_POSITION, turn}, {BIN_ID, std::nullopt}, {BIN_INFOBIT, std::nullopt}};
  auto record = OpenBinParticleFile(path, false);
  BinParticleColumns read;
  ASSERT_EQ(ReadBinParticleColumns(record.get(), 100.0f, fields, read), 1) << record->error;
  ASSERT_EQ(record->loadedCount, static_cast<std::int32_t>(count));
  ASSERT_EQ(read.columns.size(), 3u);
  // Row i starts at i times the value size: 12 bytes for three floats, 8 for the id, 2 for the
  // infobit. ASSERT ends the test at the first wrong row instead of reporting thousands.
  for (std::size_t i = 0; i < count; ++i) {
    const BinParticle& p = full->particles[i];
    float position[3];
    std::memcpy(position, read.columns[0].values.data() + i * 12, 12);
    ASSERT_EQ(position[0], p.position[0]) << i;
    ASSERT_EQ(position[1], -p.position[2]) << i;
    ASSERT_EQ(position[2], p.position[1]) << i;
    ASSERT_EQ(std::memcmp(read.columns[1].values.data() + i * 8, &p.id, 8), 0) << i;
    ASSERT_EQ(std::memcmp(read.columns[2].values.data() + i * 2, &p.infobit, 2), 0) << i;
  }
}

TEST(BinParticleColumnsTest, ACutFileFailsAsTheFullReadDoes) {
  TempDir dir;
  const std::string path = dir.File("cut.bin");
  WriteBinFrame(path, 12, {MakeBinParticle(1), MakeBinParticle(2), MakeBinParticle(3)});
  // Leaves record 0 whole, 50 of the 114 bytes of record 1, and nothing of record 2.
  std::filesystem::resize_file(path, kBinParticleHeaderSize + 114 + 50);
  auto full = OpenBinParticleFile(path, false);
  ASSERT_EQ(ReadBinParticleFrame(full.get(), 100.0f), 0);
  auto record = OpenBinParticleFile(path, false);
  BinParticleColumns read;
  const std::vector<BinColumnRequest> fields = {{BIN_POSITION, std::nullopt}};
  EXPECT_EQ(ReadBinParticleColumns(record.get(), 100.0f, fields, read), 0);
  // Both readers must describe the same damage in the same words, so a message changed in one has
  // to change in the other.
  EXPECT_EQ(record->error, full->error);
  // Record 0 could have been read, yet a failed read hands out no partial columns.
  EXPECT_TRUE(read.columns.empty());
}

}  // namespace
}  // namespace hyxel
