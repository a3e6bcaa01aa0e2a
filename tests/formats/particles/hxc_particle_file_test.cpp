// Reading HXC channel frames, and their bad inputs.

#include "formats/particles/hxc_particle_file.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_reader.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::Deflate;
using testing::HxcFileBytes;
using testing::HxcFixtureChannel;
using testing::TempDir;
using testing::ValueBytes;
using testing::WriteFileBytes;

// Keeps the record beside the result code, since a failed read still leaves an error text to look
// at. The result stays 0 when the file could not be opened.
struct Read {
  std::unique_ptr<HxcParticleFile> record;
  int result = 0;
};

// Goes through a real file because the reader takes a path. The directory object ends with this
// function, so callers look at what the read left in the record and do not read it again.
Read ReadBytes(const Bytes& bytes, float percent) {
  TempDir dir;
  const std::string path = dir.File("frame.hxc");
  WriteFileBytes(path, bytes);
  Read read;
  read.record = OpenHxcParticleFile(path, false);
  EXPECT_NE(read.record, nullptr);
  // Skipped for a null record; the failed expectation above has reported it, and callers see the
  // result 0.
  if (read.record != nullptr) read.result = ReadHxcParticleFrame(read.record.get(), percent);
  return read;
}

// Three particles with 36 bytes of positions and 12 bytes of ids. The ids 10, 11 and 12 are chosen
// so that a 50 percent load keeps the first and the last. Each call builds a new vector, which
// tests are free to damage.
std::vector<HxcFixtureChannel> PositionAndId() {
  return {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, 4, 5, 6, 7, 8, 9})),
          Channel("id", CHANNEL_INT32, ValueBytes<std::int32_t>({10, 11, 12}))};
}

// Copies the floats as they lie in memory, so the result can be set against channel data byte for
// byte.
Bytes FloatBytes(const std::vector<float>& values) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
  return Bytes(bytes, bytes + values.size() * sizeof(float));
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal plus a temporary.
std::string NumberedName(const char* prefix, int number) {
  std::string name = prefix;
  name += std::to_string(number);
  return name;
}

// A missing channel gives an empty result, so a comparison with real values fails with a message
// instead of dereferencing null.
Bytes Data(const HxcChannel* channel) {
  if (channel == nullptr) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(channel->data.data());
  return Bytes(bytes, bytes + channel->data.size());
}

TEST(HxcParticleFileTest, InflatesEveryChannelAtFullLoad) {
  Read read = ReadBytes(HxcFileBytes(7, 3, PositionAndId()), 100.0f);
  ASSERT_EQ(read.result, 1) << read.record->error;
  const HxcParticleFile& f = *read.record;
  EXPECT_EQ(f.version, 7u);
  EXPECT_EQ(f.particleCount, 3);
  EXPECT_EQ(f.channelCount, 2u);
  EXPECT_EQ(f.headerVector2[2], 6.0f);
  EXPECT_EQ(f.loadedCount, 3);
  ASSERT_EQ(f.channels.size(), 2u);
  // Three particles of three 4-byte floats: 12 bytes for an element, 36 for the channel.
  EXPECT_EQ(f.channels[0].dataSize, 36u);
  EXPECT_EQ(f.channels[0].elementSize, 12u);
  EXPECT_EQ(f.channels[1].dataSize, 12u);
  EXPECT_EQ(Data(FindHxcChannel(&f, "position")), PositionAndId()[0].values);
  EXPECT_EQ(Data(FindHxcChannel(&f, "id")), PositionAndId()[1].values);
  // Asking for a channel the file does not have is no error; the answer is null.
  EXPECT_EQ(FindHxcChannel(&f, "velocity"), nullptr);
  EXPECT_EQ(HxcChannelValue(&f, "id", 2), 12.0f);
  // A vector channel answers with one number, here 1*1 + 2*2 + 3*3 = 14, without a square root.
  EXPECT_EQ(HxcChannelValue(&f, "position", 0), 14.0f);  // squared length
  EXPECT_EQ(HxcChannelValue(&f, "position", 3), 0.0f);   // beyond the loaded particles
}

// At 50 percent the ids 10 and 12 stay and 11 goes. The other channels have to drop the same row,
// or a particle would end up with its neighbor's values.
TEST(HxcParticleFileTest, SelectsByTheIdChannelAndCompactsEveryChannel) {
  Read read = ReadBytes(HxcFileBytes(3, 3, PositionAndId()), 50.0f);
  ASSERT_EQ(read.result, 1) << read.record->error;
  const HxcParticleFile& f = *read.record;
  EXPECT_EQ(f.loadedCount, 2);
  EXPECT_EQ(Data(FindHxcChannel(&f, "position")), ValueBytes<float>({1, 2, 3, 7, 8, 9}));
  // The size follows the compaction: two rows of 12 bytes, down from the 36 in the file.
  EXPECT_EQ(FindHxcChannel(&f, "position")->dataSize, 24u);
  EXPECT_EQ(Data(FindHxcChannel(&f, "id")), ValueBytes<std::int32_t>({10, 12}));

  // Without an "id" channel a partial load keeps nothing, and ids answer -1.
  read = ReadBytes(HxcFileBytes(3, 3, {PositionAndId()[0]}), 50.0f);
  // No id to choose by is not a failure: the read succeeds with zero particles.
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.record->loadedCount, 0);
  // The reader takes over the record, so read.record is null from here until the next read assigns
  // a new one.
  const HxcParticleReader handle(std::move(read.record));
  EXPECT_EQ(ParticleId(&handle, 0), -1);
  // The same file at full load needs no ids for a selection, so its three particles are kept and
  // just their ids are unknown.
  read = ReadBytes(HxcFileBytes(3, 3, {PositionAndId()[0]}), 100.0f);
  ASSERT_EQ(read.result, 1);
  const HxcParticleReader whole(std::move(read.record));
  // The caller sizes the list to the particle count. It starts with zeros so that the -1 found
  // afterwards must have been written by the call.
  std::vector<std::int64_t> ids(3, 0);
  whole.Ids(ids);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{-1, -1, -1}));
}

// Two ways of asking for ids are compared. Ids fills 64-bit values, while ParticleId gives the low
// 32 bits: 2^32 + 7 is 4294967303 whole and 7 by the single call. An unsigned value with all bits
// set comes out as -1.
TEST(HxcParticleFileTest, IdsOfSixtyFourBitsAreAnsweredWhole) {
  struct Case {
    std::uint32_t type;
    Bytes ids;
    std::vector<std::int64_t> whole;
    std::int32_t lowOfFirst;
  };
  const Case cases[] = {
      {CHANNEL_UINT64, ValueBytes<std::uint64_t>({(1ull << 32) + 7, ~0ull}), {4294967303, -1}, 7},
      {CHANNEL_INT32, ValueBytes<std::int32_t>({-3, 5}), {-3, 5}, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ChannelTypeName(c.type));
    Read read = ReadBytes(HxcFileBytes(3, 2, {Channel("id", c.type, c.ids)}), 100.0f);
    ASSERT_EQ(read.result, 1) << read.record->error;
    // Moving the record out is fine here because the result was checked before and the error text
    // is not needed again.
    const HxcParticleReader handle(std::move(read.record));
    std::vector<std::int64_t> ids(2, 0);
    handle.Ids(ids);
    EXPECT_EQ(ids, c.whole);
    EXPECT_EQ(ParticleId(&handle, 0), c.lowOfFirst);  // one id at a time: the low word
  }
}

TEST(HxcParticleFileTest, ChoosesIdsByTheirChannelType) {
  struct Case {
    std::uint32_t type;
    Bytes ids;
  };
  // Every type holds the ids 0 .. 3 (as 0.9 .. 3.9 for floats, truncated); 50 percent
  // keeps 0 and 2.
  const Case cases[] = {
      {CHANNEL_UINT64, ValueBytes<std::uint64_t>({0, 1, (1ull << 32) + 2, 3})},
      {CHANNEL_UINT16, ValueBytes<std::uint16_t>({0, 1, 2, 3})},
      {CHANNEL_UINT8, ValueBytes<std::uint8_t>({0, 1, 2, 3})},
      {CHANNEL_BOOL, ValueBytes<std::int8_t>({0, 1, 2, 3})},
      {CHANNEL_FLOAT, ValueBytes<float>({0.9f, 1.9f, 2.9f, 3.9f})},
      {CHANNEL_DOUBLE, ValueBytes<double>({0.9, 1.9, 2.9, 3.9})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ChannelTypeName(c.type));
    // The id channel comes second on purpose. It has to be found by its name, and the choice made
    // from it must also reach a channel stored before it.
    Read read =
        ReadBytes(HxcFileBytes(3, 4,
                               {Channel("age", CHANNEL_FLOAT, ValueBytes<float>({10, 11, 12, 13})),
                                Channel("id", c.type, c.ids)}),
                  50.0f);
    ASSERT_EQ(read.result, 1) << read.record->error;
    // Rows 0 and 2 remain, and with them the ages 10 and 12. Checking another channel than the id
    // shows that the rows were moved, not just counted.
    EXPECT_EQ(Data(FindHxcChannel(read.record.get(), "age")), ValueBytes<float>({10, 12}));
  }
  // Vector ids count as 0, which every percentage above 0 keeps.
  Read read = ReadBytes(
      HxcFileBytes(3, 2, {Channel("id", CHANNEL_FLOAT2, ValueBytes<float>({1, 1, 3, 3}))}), 10.0f);
  ASSERT_EQ(read.result, 1);
  // Had the vectors counted by their first component, the ids would be 1 and 3, which a 10 percent
  // load drops.
  EXPECT_EQ(read.record->loadedCount, 2);
}

TEST(HxcParticleFileTest, ReadsEmptyFramesAndNamesWithTheirTerminator) {
  // A channel may exist without values: the read succeeds and the channel stays in the list with a
  // data size of 0.
  Read read = ReadBytes(HxcFileBytes(3, 0, {Channel("position", CHANNEL_FLOAT3, {})}), 100.0f);
  ASSERT_EQ(read.result, 1) << read.record->error;
  EXPECT_EQ(read.record->loadedCount, 0);
  EXPECT_EQ(read.record->channels[0].dataSize, 0u);

  // A zero-length block for a frame without particles.
  HxcFixtureChannel empty = Channel("id", CHANNEL_INT32, {});
  // Setting the block replaces the bytes the fixture would deflate from the values. With no
  // particles, zero bytes are enough even though they form no zlib stream; the same empty block is
  // refused below when three particles need 36 bytes.
  empty.block = Bytes{};
  read = ReadBytes(HxcFileBytes(3, 0, {empty}), 100.0f);
  EXPECT_EQ(read.result, 1) << read.record->error;

  HxcFixtureChannel age = Channel("age", CHANNEL_FLOAT, ValueBytes<float>({2.5f}));
  // Guards the premise of the case: the name is three characters, so a stored length of 4 has to
  // include the terminator.
  ASSERT_EQ(age.name.size() + 1, 4u);  // "age" and its zero: nameLength 4
  read = ReadBytes(HxcFileBytes(3, 1, {age}), 100.0f);
  ASSERT_EQ(read.result, 1) << read.record->error;
  EXPECT_EQ(read.record->channels[0].nameLength, 4u);
  // The lookup uses the bare name, so the stored zero must not take part in the comparison.
  EXPECT_EQ(HxcChannelValue(read.record.get(), "age", 0), 2.5f);
}

// Covers the passage from one inflate step to the next, which the small frames of the other tests
// do not reach.
TEST(HxcParticleFileTest, InflatesBlocksLongerThanOneStep) {
  // Incompressible values, so the block spans several 1 MiB steps.
  const std::size_t count = 700'000;
  Bytes values(count * 4);
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& byte : values) byte = static_cast<std::uint8_t>(random());
  HxcFixtureChannel channel = Channel("density", CHANNEL_FLOAT, values);
  // Random bytes hardly shrink, so the 2,800,000 bytes stay above two steps of 1,048,576. Should
  // the step size grow, this check fails instead of letting the test pass on a single step.
  ASSERT_GT(Deflate(values).size(), 2 * kHxcInflateStep);
  for (float percent : {100.0f, 50.0f}) {
    Read read = ReadBytes(HxcFileBytes(3, static_cast<std::int32_t>(count), {channel}), percent);
    ASSERT_EQ(read.result, 1) << read.record->error;
    if (percent == 100.0f) {
      EXPECT_EQ(Data(FindHxcChannel(read.record.get(), "density")), values);
    } else {
      // The read still has to succeed: with nothing selected, a long block must not be taken for a
      // broken one.
      EXPECT_EQ(read.record->loadedCount, 0);  // no "id" channel
    }
  }
}

TEST(HxcParticleFileTest, ManyChannelsInflateTogetherAndTheFirstBadOneIsNamed) {
  // Twelve channels, inflated at once; the values of channel k are k * 100 + particle.
  constexpr int kParticles = 5000;
  // Eleven channels named c0 to c10 and one for the ids. The values differ from channel to channel
  // for the same particle, so results stored under the wrong channel are noticed.
  std::vector<HxcFixtureChannel> channels;
  std::vector<float> id(kParticles);
  for (int p = 0; p < kParticles; ++p) id[p] = static_cast<float>(p);
  for (int k = 0; k < 11; ++k) {
    std::vector<float> values(kParticles);
    for (int p = 0; p < kParticles; ++p) values[p] = static_cast<float>(k * 100 + p);
    channels.push_back(Channel(NumberedName("c", k), CHANNEL_FLOAT, FloatBytes(values)));
  }
  // The ids come last in the file, so a partial load depends on a channel that stands behind the
  // ones it has to compact.
  channels.push_back(Channel("id", CHANNEL_FLOAT, FloatBytes(id)));
  for (float percent : {100.0f, 50.0f}) {
    SCOPED_TRACE(percent);
    Read read = ReadBytes(HxcFileBytes(3, kParticles, channels), percent);
    ASSERT_EQ(read.result, 1) << read.record->error;
    // Ids 0 to 4999 at 50 percent leave the even ones, 2500 particles.
    const int loaded = percent == 100.0f ? kParticles : kParticles / 2;
    ASSERT_EQ(read.record->loadedCount, loaded);
    for (int k = 0; k < 11; ++k) {
      // After a half load, row p holds particle 2 * p. In channel 3, row 1 is 300 + 2 = 302, and
      // the last row, 2499, belongs to particle 4998.
      const int stride = percent == 100.0f ? 1 : 2;
      for (int p : {0, 1, loaded - 1}) {
        EXPECT_EQ(HxcChannelValue(read.record.get(), NumberedName("c", k), p),
                  static_cast<float>(k * 100 + p * stride));
      }
    }
  }
  auto bad = channels;
  // Channel 9 is damaged as well as channel 4. The message must name 4 in both loads, so the
  // report goes by the order in the file and not by which channel happens to fail first.
  for (int k : {9, 4}) {
    Bytes block = Deflate(bad[k].values);
    // Bytes 0 and 1 are the zlib header and stay valid, so the failure comes from the deflate data
    // and not from an unknown format.
    block[2] = 0xFF;  // the first deflate block header: a reserved block type
    bad[k].block = block;
  }
  for (float percent : {100.0f, 50.0f}) {
    Read read = ReadBytes(HxcFileBytes(3, kParticles, bad), percent);
    EXPECT_EQ(read.result, 0);
    EXPECT_NE(read.record->error.find("the data block of channel 4 (\"c4\") does not inflate"),
              std::string::npos)
        << read.record->error;
    // Ten of the twelve blocks are sound, but one bad channel takes the others with it: a caller
    // sees no channels at all.
    EXPECT_TRUE(read.record->channels.empty());
  }
}

TEST(HxcParticleFileTest, RefusesBadFilesWithAReason) {
  const Bytes good = HxcFileBytes(3, 3, PositionAndId());
  struct Case {
    const char* what;
    Bytes bytes;
    std::string reason;
  };
  std::vector<Case> cases;
  cases.push_back({"version 2", HxcFileBytes(2, 3, PositionAndId()), "version 2 is not supported"});
  {
    Bytes b = good;
    // The magic is stored low byte first, so clearing its fourth byte turns 0x70FABADA into
    // 0x00FABADA, the magic of the BIN frames.
    b[3] = 0x00;
    cases.push_back({"particle BIN magic", b,
                     "not an HXC file: the magic is 0x00FABADA, not 0x70FABADA (at byte 0)"});
  }
  {
    auto channels = PositionAndId();
    // One above the highest known code, and the next case takes 0, one below the lowest, so both
    // ends of the range are tested.
    channels[1].type = 12;
    cases.push_back({"type code 12", HxcFileBytes(3, 3, channels),
                     "channel 1 (\"id\") has the type code 12; known codes are 1 to 11"});
    channels[1].type = 0;
    cases.push_back({"type code 0", HxcFileBytes(3, 3, channels), "has the type code 0"});
    // A name's control characters are not passed on to the terminal that shows the reason.
    channels[1].name = "\x1B[2Jid\a";
    cases.push_back({"control characters in a name", HxcFileBytes(3, 3, channels),
                     "channel 1 (\"\\x1B[2Jid\\x07\") has the type code 0"});
  }
  {
    auto channels = PositionAndId();
    Bytes block = Deflate(channels[1].values);
    // A zlib stream ends with a 4-byte checksum. Cutting 3 bytes leaves the values intact but the
    // stream unfinished, which must still be refused.
    block.resize(block.size() - 3);
    channels[1].block = block;
    cases.push_back({"block shorter than its stream", HxcFileBytes(3, 3, channels),
                     "the data block of channel 1 (\"id\") ends before its zlib stream"});
  }
  {
    auto channels = PositionAndId();
    Bytes block = Deflate(channels[0].values);
    // The opposite case: the stream is complete and its values are right, but the block claims 3
    // bytes that do not belong to it.
    block.insert(block.end(), {1, 2, 3});
    channels[0].block = block;
    cases.push_back({"stream shorter than its block", HxcFileBytes(3, 3, channels),
                     "the zlib stream of channel 0 (\"position\") ends 3 bytes before its block"});
  }
  {
    auto channels = PositionAndId();
    // The stream itself is sound here, so the fault shows just when the inflated size, 2 * 12
    // bytes, is held against the particle count, 3 * 12.
    channels[0].values.resize(24);  // two values for three particles
    cases.push_back({"too few values", HxcFileBytes(3, 3, channels),
                     "channel 0 (\"position\") inflates to 24 bytes, but 36 bytes of values are "
                     "expected"});
    // Goes on with the same channels. An empty block is refused by comparing sizes, with a message
    // of its own, since there is no stream to inflate.
    channels[0].block = Bytes{};
    cases.push_back({"empty block", HxcFileBytes(3, 3, channels),
                     "channel 0 (\"position\") needs 36 bytes of values, more than its 0-byte "
                     "block can hold"});
  }
  {
    auto channels = PositionAndId();
    // The first two bytes are a valid zlib header; the byte after them announces a reserved block
    // type, so inflating stops at once.
    channels[0].block = Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    cases.push_back({"corrupt stream", HxcFileBytes(3, 3, channels),
                     "the data block of channel 0 (\"position\") does not inflate"});
  }
  {
    // Found by fuzzing: a stream that reaches back too far once its values have filled the
    // output, after ISA-L has read ahead into bytes of the step before.
    auto channels = PositionAndId();
    channels[0].block = Bytes{0x78, 0x9C, 0x63, 0x60, 0x00, 0x81, 0x06, 0x7B, 0x20, 0xE1, 0x00,
                              0x44, 0x40, 0xDC, 0xC4, 0x00, 0x0B, 0x80, 0xF8, 0x00, 0x10, 0x3F,
                              0x00, 0x62, 0x06, 0x47, 0x00, 0x51, 0x08, 0x05, 0x81};
    cases.push_back({"stream reaching back past its start", HxcFileBytes(3, 3, channels),
                     "the data block of channel 0 (\"position\") does not inflate: invalid "
                     "distance too far back"});
  }
  // Named at the packed size that claims the missing bytes.
  cases.push_back({"blocks cut off", Bytes(good.begin(), good.end() - 5),
                   "runs past the end of the file at byte " + std::to_string(good.size() - 5) +
                       " (at byte 136)"});
  // A huge particle count needs far more values than the blocks can inflate to.
  cases.push_back({"impossible count", HxcFileBytes(3, 0x7FFFFFFF, PositionAndId()),
                   "needs 25769803764 bytes of values"});
  {
    auto channels = PositionAndId();
    // Overrides the length written before the name while the name stays short. The 40-byte header
    // and the 4 bytes of the length put the name at byte 44, as the message says.
    channels[0].nameLength = 0x7FFFFFFF;
    cases.push_back({"name past the end", HxcFileBytes(3, 3, channels),
                     "channel 0 name needs 2147483647 bytes at byte 44"});
  }
  {
    Bytes b(good.begin(), good.begin() + 40);
    // The channel count is stored low byte first in bytes 12 to 15. The file ends after its
    // 40-byte header, so the read has to fail at the first channel and not on making room for the
    // number claimed.
    b[12] = 0xFF, b[13] = 0xFF, b[14] = 0xFF, b[15] = 0x7F;  // 2^31 - 1 channels
    cases.push_back({"channel count past the end", b,
                     "channel 0 name length needs 4 bytes at byte 40, but the file ends"});
  }
  {
    Bytes b = good;
    // The particle count fills bytes 8 to 11, low byte first. Setting the top bit of the last one
    // turns 3 into -2147483645.
    b[11] = 0x80;  // particle count below zero
    cases.push_back({"negative count", b, "is negative (at byte 8)"});
  }
  // 40 bytes: a count that no channel backs, which readers would walk particle by particle.
  cases.push_back({"count without channels", HxcFileBytes(3, 0x7FFFFFFF, {}),
                   "the header claims 2147483647 particles, but the file has no channel to hold "
                   "their values (at byte 8)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Full and partial loads must refuse the same files for the same reason.
    for (float percent : {100.0f, 50.0f}) {
      Read read = ReadBytes(c.bytes, percent);
      // Opening succeeds even for a wrong magic; the contents are judged by the read, which leaves
      // its reason in the record.
      ASSERT_NE(read.record, nullptr);
      EXPECT_EQ(read.result, 0);
      EXPECT_NE(read.record->error.find(c.reason), std::string::npos) << read.record->error;
      // A refused frame must look empty, so that code which walks the loaded particles finds none.
      EXPECT_EQ(read.record->loadedCount, 0);
      EXPECT_TRUE(read.record->channels.empty());
    }
  }
}

}  // namespace
}  // namespace hyxel
