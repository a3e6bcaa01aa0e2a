// A frame read into the storage of a freed, longer frame holds its own particles only, and a
// read that fails keeps none, for each particle format.

#include <gtest/gtest.h>

#include <cstring>

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/particle_file.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::HxcFileBytes;
using testing::MakeBinParticle;
using testing::TempDir;
using testing::WriteBinFrame;
using testing::WriteFileBytes;

// Well above the smallest array the spares keep.
constexpr std::int64_t kLongFrame = 40'000;

// The ids run from firstId to firstId + count - 1: Particles(900'001, 3) makes 900001, 900002 and
// 900003.
std::vector<BinParticle> Particles(std::int64_t firstId, std::int64_t count) {
  std::vector<BinParticle> particles;
  for (std::int64_t id = firstId; id < firstId + count; ++id) {
    particles.push_back(MakeBinParticle(id));
  }
  return particles;
}

// The handle is returned after a failed read too, so that callers can look at its error and at
// what it still holds. It is null when the open fails. The checks are EXPECTs because gtest's
// ASSERT macros need a function that returns void.
std::unique_ptr<ParticleFile> Read(const std::string& path, std::int32_t type, int expected) {
  auto handle = OpenParticleFile(path, false, type);
  EXPECT_NE(handle, nullptr) << path;
  if (handle != nullptr) {
    EXPECT_EQ(ReadParticleFrame(handle.get(), 100.0f), expected) << ParticleFileError(handle.get());
  }
  return handle;
}

TEST(ReusedStorageTest, AShortBinFrameAfterALongOneHoldsItsOwnParticlesOnly) {
  TempDir dir;
  const std::string longFrame = dir.File("long.bin");
  const std::string shortFrame = dir.File("short.bin");
  const std::string cut = dir.File("cut.bin");
  WriteBinFrame(longFrame, 12, Particles(1, kLongFrame));
  // These ids lie far above the long frame's 1 to 40000, so a record left over from it could not
  // pass for one of these.
  const std::vector<BinParticle> few = Particles(900'001, 3);
  WriteBinFrame(shortFrame, 12, few);
  Bytes bytes = testing::ReadFileBytes(longFrame);
  // Half the file still has the whole header and many full records, so the read gets well into the
  // particles before the data runs out. That is why the error must speak of a particle record.
  bytes.resize(bytes.size() / 2);
  WriteFileBytes(cut, bytes);

  // The long frame has to be freed before the short one is read. With both handles alive, the
  // short read could not get the long frame's storage and the test would prove nothing.
  FreeParticleFile(Read(longFrame, SEQ_PARTICLE_BIN, 1));
  const auto handle = Read(shortFrame, SEQ_PARTICLE_BIN, 1);
  ASSERT_EQ(LoadedParticleCount(handle.get()), 3);
  const BinParticle* records = handle->BinRecords();
  ASSERT_NE(records, nullptr);
  for (std::size_t i = 0; i < few.size(); ++i) {
    EXPECT_EQ(std::memcmp(&records[i].position, &few[i].position, sizeof(float) * 3), 0);
    EXPECT_EQ(records[i].id, few[i].id);
    EXPECT_EQ(records[i].temperature, few[i].temperature);
  }

  // A truncated frame read into the same kind of storage keeps nothing of it.
  FreeParticleFile(Read(longFrame, SEQ_PARTICLE_BIN, 1));
  const auto failed = Read(cut, SEQ_PARTICLE_BIN, 0);
  EXPECT_EQ(LoadedParticleCount(failed.get()), 0);
  EXPECT_NE(ParticleFileError(failed.get()).find("particle record"), std::string::npos)
      << ParticleFileError(failed.get());
}

// Makes three floats per particle, each 1 larger than the one before: a count of 2 from -50 gives
// -50 to -45, 24 bytes in all. The long frame's values start at 1 and stay positive, so any of
// them left in the short frame would stand out.
Bytes FloatValues(std::int64_t count, float first) {
  std::vector<float> values(static_cast<std::size_t>(count * 3));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = first + static_cast<float>(i);
  Bytes bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(ReusedStorageTest, AShortHxcFrameAfterALongOneHoldsItsOwnValuesOnly) {
  TempDir dir;
  const std::string longFrame = dir.File("long.hxc");
  const std::string shortFrame = dir.File("short.hxc");
  const std::string damaged = dir.File("damaged.hxc");
  WriteFileBytes(
      longFrame,
      HxcFileBytes(3, static_cast<std::int32_t>(kLongFrame),
                   {Channel("position", CHANNEL_FLOAT3, FloatValues(kLongFrame, 1.0f))}));
  const Bytes shortValues = FloatValues(2, -50.0f);
  WriteFileBytes(shortFrame,
                 HxcFileBytes(3, 2, {Channel("position", CHANNEL_FLOAT3, shortValues)}));
  // The long frame's block, one byte short: its stream never ends.
  auto broken = Channel("position", CHANNEL_FLOAT3, FloatValues(kLongFrame, 1.0f));
  // The values are compressed here so that the finished block can lose its last byte. The
  // channel's values stay complete; only the stored block is damaged.
  Bytes block = testing::Deflate(broken.values);
  block.pop_back();
  broken.block = block;
  WriteFileBytes(damaged, HxcFileBytes(3, static_cast<std::int32_t>(kLongFrame), {broken}));

  FreeParticleFile(Read(longFrame, SEQ_PARTICLE_HXC, 1));
  const auto handle = Read(shortFrame, SEQ_PARTICLE_HXC, 1);
  ASSERT_EQ(LoadedParticleCount(handle.get()), 2);
  const HxcChannel* position = FindHxcChannel(handle->Channels(), "position");
  ASSERT_NE(position, nullptr);
  // The size must be the short frame's 24 bytes, not the 480000 of the array that may lie beneath
  // it.
  ASSERT_EQ(position->data.size(), shortValues.size());
  EXPECT_EQ(std::memcmp(position->data.data(), shortValues.data(), shortValues.size()), 0);

  FreeParticleFile(Read(longFrame, SEQ_PARTICLE_HXC, 1));
  const auto failed = Read(damaged, SEQ_PARTICLE_HXC, 0);
  EXPECT_EQ(LoadedParticleCount(failed.get()), 0);
  // The failed read must drop the channel itself, not just set the particle count to 0, or
  // half-decoded values could still be found by name.
  EXPECT_EQ(FindHxcChannel(failed->Channels(), "position"), nullptr);
}

}  // namespace
}  // namespace hyxel
