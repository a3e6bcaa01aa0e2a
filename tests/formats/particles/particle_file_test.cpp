// The particle handle over the three particle formats.

#include "formats/particles/particle_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/particles/channel_type.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::HxcFileBytes;
using testing::MakeBinParticle;
using testing::TempDir;
using testing::ValueBytes;
using testing::WriteFileBytes;

// One frame of two particles, ids 4 and 7, in the given format. The second particle
// has velocity (3, 4, 0) and position (1, 2, 3).
std::string WriteFrame(const TempDir& dir, std::int32_t type) {
  // SEQ_PARTICLE_HXC has no case of its own: it takes the default branch, and so would any other
  // type value. Each branch uses its own file name, so frames of different formats can share one
  // directory.
  switch (type) {
    case SEQ_PARTICLE_BIN: {
      // Only the second particle gets fixed vectors, because the tests look at vectors through
      // index 1 alone. Velocity (3, 4, 0) is chosen so that its squared length, 9 + 16 + 0 = 25,
      // cannot be mistaken for its length, 5.
      BinParticle a = MakeBinParticle(4), b = MakeBinParticle(7);
      b.velocity[0] = 3, b.velocity[1] = 4, b.velocity[2] = 0;
      b.position[0] = 1, b.position[1] = 2, b.position[2] = 3;
      const std::string path = dir.File("frame.bin");
      testing::WriteBinFrame(path, 12, {a, b});
      return path;
    }
    case SEQ_PARTICLE_PXY: {
      const std::string path = dir.File("frame.pxy");
      // Each entry is an id, then the position, then the velocity. The BIN branch assigns velocity
      // first, so take care not to swap the two triples when changing values here.
      WriteFileBytes(path, testing::ProxyFileBytes(
                               3.0f, {{4, {9, 9, 9}, {1, 1, 1}}, {7, {1, 2, 3}, {3, 4, 0}}}));
      return path;
    }
    default: {
      const std::string path = dir.File("frame.hxc");
      // HXC data is laid out by channel, not by particle: each channel holds the values of
      // particle 0 followed by those of particle 1. The second particle's velocity is therefore
      // floats 3 to 5 of its channel, (3, 4, 0), and its id is the second 64-bit value, 7.
      WriteFileBytes(
          path,
          HxcFileBytes(3, 2,
                       {Channel("velocity", CHANNEL_FLOAT3, ValueBytes<float>({1, 1, 1, 3, 4, 0})),
                        Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({9, 9, 9, 1, 2, 3})),
                        Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({4, 7}))}));
      return path;
    }
  }
}

TEST(ParticleFileTest, AnswersIdPositionAndVelocityAlikeInEveryFormat) {
  // One body serves all three formats, so an expectation added here must hold for each of them.
  // Every pass gets a fresh directory and handle, and the trace names the type that failed.
  for (std::int32_t type : {SEQ_PARTICLE_BIN, SEQ_PARTICLE_PXY, SEQ_PARTICLE_HXC}) {
    SCOPED_TRACE(type);
    TempDir dir;
    auto handle = OpenParticleFile(WriteFrame(dir, type), false, type);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Type(), type);
    ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1) << ParticleFileError(handle.get());
    // Closing before the queries proves that the answers come from memory and not from the open
    // file. Success is 0 here, while a successful read answers 1, so the two results must not be
    // tested alike.
    EXPECT_EQ(CloseParticleFile(handle.get()), 0);  // the data stays
    EXPECT_EQ(FileParticleCount(handle.get()), 2);
    ASSERT_EQ(LoadedParticleCount(handle.get()), 2);
    EXPECT_EQ(ParticleId(handle.get(), 0), 4);
    EXPECT_EQ(ParticleId(handle.get(), 1), 7);
    // The vector gets one slot for each loaded particle before the call, and the ids arrive in
    // index order.
    std::vector<std::int64_t> ids(2, 0);
    handle->Ids(ids);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 7}));
    // Only a format that holds BIN records lends them out in place.
    const BinParticle* records = handle->BinRecords();
    EXPECT_EQ(records != nullptr, type == SEQ_PARTICLE_BIN);
    if (records != nullptr) {
      EXPECT_EQ(records[1].position[2], 3.0f);
    }
    float position[3];
    // Index 1 is the particle with id 7. Queries take the index within the loaded frame, not the
    // id.
    ParticlePosition(handle.get(), 1, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
    // Squared length, not length.
    EXPECT_EQ(ParticlePropertyValue(handle.get(), 1, PROPERTY_VELOCITY), 25.0f);
    // Property codes start at 1, and the BIN test below lists values for 1 to 14. The codes 0 and
    // 15 lie just outside at either end and answer 0 instead of failing.
    EXPECT_EQ(ParticlePropertyValue(handle.get(), 1, 15), 0.0f);
    EXPECT_EQ(ParticlePropertyValue(handle.get(), 1, 0), 0.0f);
    // Indices outside the loaded range answer the null values instead of reading past.
    EXPECT_EQ(ParticleId(handle.get(), 2), -1);
    // Indices are signed, so the lower bound needs its own check: a test against the count alone
    // would let -1 through.
    EXPECT_EQ(ParticlePropertyValue(handle.get(), -1, PROPERTY_VELOCITY), 0.0f);

    // Reading again after the close fails with a reason and loads nothing.
    EXPECT_EQ(ReadParticleFrame(handle.get(), 100.0f), 0);
    EXPECT_EQ(ParticleFileError(handle.get()), "the file is not open for reading");
    // The two particles that outlived the close are gone after the failed read. A caller that
    // wants to keep the old frame must not try another read on a closed handle.
    EXPECT_EQ(LoadedParticleCount(handle.get()), 0);
    // Ownership moves into the call, so the handle must not be used afterwards.
    FreeParticleFile(std::move(handle));
  }
}

TEST(ParticleFileTest, AnswersEveryBinPropertyFromItsField) {
  TempDir dir;
  const std::string path = dir.File("p.bin");
  // The record stays in memory as the reference: the expected values are worked out from its
  // fields, so the test does not depend on which numbers the fixture picks.
  const BinParticle p = MakeBinParticle(2);
  testing::WriteBinFrame(path, 12, {p});
  auto handle = OpenParticleFile(path, false, SEQ_PARTICLE_BIN);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
  // Taking the array by reference to exactly three floats makes a field of another length a
  // compile error. No root is taken, because vector properties are answered as squared lengths.
  auto squared = [](const float(&v)[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
  // The order of this list is the order of the property codes, with code 1 at index 0. The
  // neighbour count, for example, is the sixth entry, at index 5, and belongs to code 6. A
  // property put in the middle would shift every code after it.
  const float expected[kParticlePropertyCount] = {squared(p.velocity),
                                                  squared(p.normal),
                                                  squared(p.force),
                                                  p.texture[0],
                                                  p.texture[1],
                                                  static_cast<float>(p.neighbors),
                                                  p.age,
                                                  p.isolation,
                                                  p.viscosity,
                                                  p.density,
                                                  p.pressure,
                                                  p.mass,
                                                  p.temperature,
                                                  squared(p.vorticity)};
  // The comparison allows a few units in the last place, since a sum of three squares may round
  // differently here and in the library.
  for (std::int32_t code = 1; code <= kParticlePropertyCount; ++code) {
    EXPECT_FLOAT_EQ(ParticlePropertyValue(handle.get(), 0, code), expected[code - 1]) << code;
  }
}

TEST(ParticleFileTest, AcceptsNullHandlesAndRefusesUnknownTypes) {
  TempDir dir;
  const std::string path = WriteFrame(dir, SEQ_PARTICLE_BIN);
  // The file exists and holds a valid BIN frame, so these two refusals come from the type alone,
  // not from a failed open.
  EXPECT_EQ(OpenParticleFile(path, false, SEQ_MESH_BIN), nullptr);
  EXPECT_EQ(OpenParticleFile(path, false, 6), nullptr);
  EXPECT_EQ(OpenParticleFile(dir.File("missing.bin"), false, SEQ_PARTICLE_BIN), nullptr);
  // The read-only formats never open for writing: that would truncate the file.
  EXPECT_EQ(OpenParticleFile(path, true, SEQ_PARTICLE_PXY), nullptr);
  EXPECT_EQ(OpenParticleFile(path, true, SEQ_PARTICLE_HXC), nullptr);

  // A null handle makes the read answer 1, just like a successful read, so the result alone does
  // not prove that a frame was loaded. The close also answers 1 for null, where closing a real
  // handle gives 0.
  EXPECT_EQ(ReadParticleFrame(nullptr, 100.0f), 1);
  EXPECT_EQ(CloseParticleFile(nullptr), 1);
  EXPECT_EQ(LoadedParticleCount(nullptr), 0);
  EXPECT_EQ(FileParticleCount(nullptr), 0);
  EXPECT_EQ(ParticleId(nullptr, 0), -1);
  // The array starts at 5 so that the zeros below show that the call writes the output even
  // without a handle.
  float position[3] = {5, 5, 5};
  ParticlePosition(nullptr, 0, position);
  EXPECT_EQ(position[0], 0.0f);
  EXPECT_EQ(position[2], 0.0f);
  EXPECT_EQ(ParticlePropertyValue(nullptr, 0, PROPERTY_VELOCITY), 0.0f);
  EXPECT_EQ(ParticleFileError(nullptr), "");
  FreeParticleFile(nullptr);
}

TEST(ParticleFileTest, AnswersHxcPropertiesFromTheirNamedChannels) {
  // Each case becomes a file with one particle and this one channel; the property with the given
  // code must then answer the expected value.
  struct Case {
    std::int32_t code;
    testing::HxcFixtureChannel channel;
    float expected;
  };
  // Three-component vectors answer their squared length: velocity (1, 2, 2) gives 1 + 4 + 4 = 9.
  // The fourth component of a FLOAT4 is left out, so force (1, 1, 1, 5) gives 3 and not 28.
  // Scalars are converted to float from whatever number type the channel stores. A texture channel
  // with a single component has no u to give and answers 0, just as a missing channel does.
  const std::vector<Case> cases = {
      {PROPERTY_VELOCITY, Channel("velocity", CHANNEL_DOUBLE3, ValueBytes<double>({1, 2, 2})), 9},
      {PROPERTY_NORMAL, Channel("normal", CHANNEL_FLOAT3, ValueBytes<float>({0, 0, 2})), 4},
      {PROPERTY_FORCE, Channel("force", CHANNEL_FLOAT4, ValueBytes<float>({1, 1, 1, 5})), 3},
      {PROPERTY_TEXTURE_U, Channel("texture", CHANNEL_FLOAT2, ValueBytes<float>({0.25f, 0.75f})),
       0.25f},
      {PROPERTY_TEXTURE_V, Channel("texture", CHANNEL_FLOAT2, ValueBytes<float>({0.25f, 0.75f})),
       0.75f},
      {PROPERTY_TEXTURE_U, Channel("texture", CHANNEL_FLOAT, ValueBytes<float>({0.5f})), 0},
      {PROPERTY_NEIGHBORS, Channel("neighbor", CHANNEL_INT32, ValueBytes<std::int32_t>({12})), 12},
      {PROPERTY_AGE, Channel("age", CHANNEL_FLOAT, ValueBytes<float>({1.5f})), 1.5f},
      {PROPERTY_ISOLATION, Channel("isolation", CHANNEL_DOUBLE, ValueBytes<double>({2.5})), 2.5f},
      {PROPERTY_VISCOSITY, Channel("viscosity", CHANNEL_FLOAT, ValueBytes<float>({3})), 3},
      {PROPERTY_DENSITY, Channel("density", CHANNEL_UINT16, ValueBytes<std::uint16_t>({998})), 998},
      {PROPERTY_PRESSURE, Channel("pressure", CHANNEL_FLOAT, ValueBytes<float>({-4})), -4},
      {PROPERTY_MASS, Channel("mass", CHANNEL_UINT8, ValueBytes<std::uint8_t>({5})), 5},
      {PROPERTY_TEMPERATURE, Channel("temperature", CHANNEL_FLOAT, ValueBytes<float>({300})), 300},
      {PROPERTY_VORTICITY, Channel("vorticity", CHANNEL_FLOAT3, ValueBytes<float>({2, 0, 0})), 4},
      // Names match exactly: no case folding, no prefix match.
      {PROPERTY_AGE, Channel("Age", CHANNEL_FLOAT, ValueBytes<float>({1.5f})), 0},
      {PROPERTY_MASS, Channel("masses", CHANNEL_FLOAT, ValueBytes<float>({1})), 0},
  };
  TempDir dir;
  const std::string path = dir.File("one.hxc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel.name + " " + std::to_string(c.code));
    // Every case overwrites the same file, and the handle of the previous case is destroyed at the
    // end of its pass. The read must succeed although the file has neither an id nor a position
    // channel.
    WriteFileBytes(path, HxcFileBytes(3, 1, {c.channel}));
    auto handle = OpenParticleFile(path, false, SEQ_PARTICLE_HXC);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1) << ParticleFileError(handle.get());
    // Exact comparison works because every value in the table, and every sum of squares made from
    // them, can be held exactly in a float.
    EXPECT_EQ(ParticlePropertyValue(handle.get(), 0, c.code), c.expected);
  }
}

TEST(ParticleFileTest, ABinReadTellsItsWatcherOfEveryRecordBlockByBlock) {
  TempDir dir;
  // Two whole blocks and a part.
  constexpr std::size_t kCount = 2 * kDecodedBlockRecords + 7;
  std::vector<BinParticle> particles;
  // Ids count up from 1, so the record at index i has id i + 1. The watcher relies on this to
  // check the order of the records without a second copy of them.
  for (std::int64_t id = 1; id <= static_cast<std::int64_t>(kCount); ++id) {
    particles.push_back(MakeBinParticle(id));
  }
  const std::string path = dir.File("frame.bin");
  testing::WriteBinFrame(path, 12, particles);

  // The pointer is kept only to compare addresses. The contents are checked while the watcher
  // runs, because in the handed-over mode the frame does not keep the records for a look
  // afterwards.
  struct Told {
    const BinParticle* block;
    std::size_t first, n, total;
    bool idsInOrder;  // the block's records are first + 1, first + 2, ... when told
  };
  std::vector<Told> told;
  const DecodedRecordsWatcher watcher = [&](const BinParticle* block, std::size_t first,
                                            std::size_t n, std::size_t total) {
    bool inOrder = true;
    for (std::size_t k = 0; k < n; ++k) {
      // The first record of the second block has first equal to kDecodedBlockRecords and k equal
      // to 0, so its id must be kDecodedBlockRecords + 1.
      inOrder &= block[k].id == static_cast<std::int64_t>(first + k + 1);
    }
    told.push_back({block, first, n, total, inOrder});
    return true;
  };
  const auto expectBlocks = [&] {
    // A failed assertion in a lambda leaves only the lambda. It protects the indexing below, but
    // the calling test carries on.
    ASSERT_EQ(told.size(), 3u);
    for (std::size_t k = 0; k < told.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(told[k].first, k * kDecodedBlockRecords);
      EXPECT_EQ(told[k].n, k < 2 ? kDecodedBlockRecords : 7);
      EXPECT_EQ(told[k].total, kCount);
      EXPECT_TRUE(told[k].idsInOrder);
    }
  };
  auto handle = OpenParticleFile(path, false, SEQ_PARTICLE_BIN);
  ASSERT_NE(handle, nullptr);

  // Kept: every block lies where the frame keeps it.
  handle->WatchDecodedRecords(watcher, WatchedRecords::kKept);
  ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
  expectBlocks();
  // Equal addresses, not just equal contents, show that the watcher saw the frame's own array.
  for (const Told& t : told) EXPECT_EQ(t.block, handle->BinRecords() + t.first);
  EXPECT_EQ(LoadedParticleCount(handle.get()), static_cast<std::int32_t>(kCount));
  EXPECT_FALSE(handle->RecordsHandedOver());

  // Handed over: the same records, and the frame keeps its header but none of them.
  told.clear();
  handle->WatchDecodedRecords(watcher, WatchedRecords::kHandedOver);
  ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
  expectBlocks();
  EXPECT_TRUE(handle->RecordsHandedOver());
  EXPECT_EQ(LoadedParticleCount(handle.get()), 0);
  EXPECT_EQ(FileParticleCount(handle.get()), static_cast<std::int32_t>(kCount));

  // A watcher serves one read: the next read keeps every record again.
  told.clear();
  ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(handle->RecordsHandedOver());
  ASSERT_EQ(LoadedParticleCount(handle.get()), static_cast<std::int32_t>(kCount));
  EXPECT_EQ(ParticleId(handle.get(), static_cast<std::int32_t>(kCount) - 1),
            static_cast<std::int32_t>(kCount));

  // A watcher that does not take the first block leaves every record kept; one that stops
  // later leaves the frame without records, and is told no more.
  for (const std::size_t takes : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(takes);
    // The count before the increment is compared, so with takes 0 the first call already refuses,
    // and with takes 1 the first call accepts and the second refuses. That makes takes + 1 calls,
    // although the frame has three blocks.
    std::size_t calls = 0;
    handle->WatchDecodedRecords(
        [&](const BinParticle*, std::size_t, std::size_t, std::size_t) { return calls++ < takes; },
        WatchedRecords::kHandedOver);
    ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
    EXPECT_EQ(calls, takes + 1);
    EXPECT_EQ(handle->RecordsHandedOver(), takes > 0);
    EXPECT_EQ(LoadedParticleCount(handle.get()), takes > 0 ? 0 : static_cast<std::int32_t>(kCount));
    if (takes == 0) {
      EXPECT_EQ(handle->BinRecords()[kCount - 1].id, static_cast<std::int64_t>(kCount));
    }
  }

  // A read that keeps only some particles tells none and keeps what it selects.
  for (const WatchedRecords watched : {WatchedRecords::kKept, WatchedRecords::kHandedOver}) {
    // The list is still empty from the check above, since the loop before this one used a watcher
    // of its own. At 50 percent the read keeps some particles but not all, and that rules out
    // block-wise telling in both modes.
    handle->WatchDecodedRecords(watcher, watched);
    ASSERT_EQ(ReadParticleFrame(handle.get(), 50.0f), 1);
    EXPECT_GT(LoadedParticleCount(handle.get()), 0);
    EXPECT_LT(LoadedParticleCount(handle.get()), static_cast<std::int32_t>(kCount));
    EXPECT_FALSE(handle->RecordsHandedOver());
    EXPECT_TRUE(told.empty());
  }
  CloseParticleFile(handle.get());
  FreeParticleFile(std::move(handle));
}

TEST(ParticleFileTest, TakesTheLastVectorPositionChannel) {
  TempDir dir;
  const std::string path = dir.File("two.hxc");
  // Three channels share one name. The last is a scalar and cannot give a position, so it is
  // passed over, and the DOUBLE3 before it wins over the earlier FLOAT3: the answer is (4, 5, 6),
  // converted to float.
  WriteFileBytes(path,
                 HxcFileBytes(3, 1,
                              {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3})),
                               Channel("position", CHANNEL_DOUBLE3, ValueBytes<double>({4, 5, 6})),
                               Channel("position", CHANNEL_FLOAT, ValueBytes<float>({7}))}));
  auto handle = OpenParticleFile(path, false, SEQ_PARTICLE_HXC);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ReadParticleFrame(handle.get(), 100.0f), 1);
  float position[3];
  ParticlePosition(handle.get(), 0, position);
  EXPECT_EQ(position[0], 4.0f);
  EXPECT_EQ(position[1], 5.0f);
  EXPECT_EQ(position[2], 6.0f);
}

}  // namespace
}  // namespace hyxel
