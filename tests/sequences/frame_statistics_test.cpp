// The statistics of one frame, for the formats of named channels (HXC, MD) whose types and
// names decide what is read as positions, velocities, ids and fields.

#include "sequences/frame_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "formats/particles/channel_type.h"
#include "formats/sequence_type.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::Channel;
using testing::TempDir;
using testing::ValueBytes;

// The pointer leads into `s.fields`, so it holds only while `s` lives and its list stays
// unchanged. A missing name gives nullptr, which the callers check with ASSERT_NE before they read
// through it.
const FieldStatistics* Field(const FrameStatistics& s, const std::string& name) {
  for (const FieldStatistics& f : s.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The third particle has a NaN in y and the third velocity an infinite x. They sit in the same
// particle, yet positions and velocities are counted apart, so both counts below are 1.
TEST(FrameStatisticsTest, HxcChannelsOfEveryKind) {
  TempDir dir;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // If ids were cut to 32 bits, the list would read 1, 1, 7, 7 and give two repeats instead of
  // one.
  const std::uint64_t high = (std::uint64_t{1} << 32) + 1;  // same low 32 bits as id 1
  testing::WriteFileBytes(
      dir.File("f_0001.hxc"),
      testing::HxcFileBytes(
          3, 4,
          {Channel("position", CHANNEL_FLOAT3,
                   ValueBytes<float>({0, 0, 0, 1, 2, 3, -1, nan, 0, 4, -2, 1})),
           Channel("velocity", CHANNEL_DOUBLE3,
                   ValueBytes<double>({3, 4, 0, 0, 0, 0, inf, 0, 0, 6, 8, 0})),
           Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({1, high, 7, 7})),
           Channel("density", CHANNEL_FLOAT, ValueBytes<float>({10, nan, 20, 30})),
           Channel("flag", CHANNEL_UINT8, ValueBytes<std::uint8_t>({0, 1, 1, 255})),
           Channel("uv", CHANNEL_FLOAT2, ValueBytes<float>({3, 4, 0, 0, 0, 1, 0, 2}))}));
  std::string error;
  const auto s = ReadFrameStatistics(dir.File("f_0001.hxc"), SEQ_PARTICLE_HXC, error);
  ASSERT_TRUE(s) << error;
  // The particle with the NaN position still counts; only the bounds leave it out.
  EXPECT_EQ(s->count, 4);
  // Particles have no faces, and -1 keeps that apart from a mesh with 0 faces.
  EXPECT_EQ(s->faces, -1);
  EXPECT_EQ(s->nonFinitePositions, 1);
  // One bad component drops the whole point: the third particle's x of -1 would otherwise be the
  // minimum, but the bound stays at 0.
  EXPECT_EQ((std::vector<double>(s->boundsMin, s->boundsMin + 3)), (std::vector<double>{0, -2, 0}));
  EXPECT_EQ((std::vector<double>(s->boundsMax, s->boundsMax + 3)), (std::vector<double>{4, 2, 3}));
  EXPECT_TRUE(s->hasVelocity);
  EXPECT_EQ(s->nonFiniteVelocities, 1);
  // The finite velocities (3, 4, 0), (0, 0, 0) and (6, 8, 0) have the lengths 5, 0 and 10. The
  // mean divides by these three, not by the count of 4: 15 / 3 = 5.
  EXPECT_EQ(s->speed.min, 0.0);
  EXPECT_EQ(s->speed.max, 10.0);
  EXPECT_EQ(s->speed.mean, 5.0);
  EXPECT_EQ(s->repeatedIds, 1) << "ids 1 and 2^32 + 1 differ; 7 repeats once";
  ASSERT_EQ(s->fields.size(), 3u) << "position, velocity and id are no fields";
  const FieldStatistics* density = Field(*s, "density");
  ASSERT_NE(density, nullptr);
  // The NaN is skipped here too: 10, 20 and 30 give the mean 60 / 3 = 20, and the skipped value
  // shows up only in `nonFinite`.
  EXPECT_EQ(density->range.min, 10.0);
  EXPECT_EQ(density->range.max, 30.0);
  EXPECT_EQ(density->range.mean, 20.0);
  EXPECT_EQ(density->range.nonFinite, 1);
  ASSERT_NE(Field(*s, "flag"), nullptr);
  // Read as a signed byte, 255 would become -1 and the maximum would be 1.
  EXPECT_EQ(Field(*s, "flag")->range.max, 255.0);
  ASSERT_NE(Field(*s, "uv"), nullptr);
  // The pairs have the lengths 5, 0, 1 and 2. A range over single components would end at 4.
  EXPECT_EQ(Field(*s, "uv")->range.max, 5.0) << "a vector channel by its length";
}

// The type decides together with the name: a `velocity` of one float per particle falls through to
// the ordinary fields instead of being dropped.
TEST(FrameStatisticsTest, HxcWithoutVelocitiesOrIds) {
  TempDir dir;
  testing::WriteFileBytes(
      dir.File("g_1.hxc"),
      testing::HxcFileBytes(
          3, 2,
          {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 1, 1, 2, 2, 2})),
           Channel("velocity", CHANNEL_FLOAT, ValueBytes<float>({5, 6}))}));
  std::string error;
  const auto s = ReadFrameStatistics(dir.File("g_1.hxc"), SEQ_PARTICLE_HXC, error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->hasVelocity) << "a scalar channel named velocity is no velocity";
  // Without velocities the speed range is NaN, so it can't be mistaken for particles at rest.
  EXPECT_TRUE(std::isnan(s->speed.max));
  // -1 means there are no ids to compare, which differs from ids without a repeat.
  EXPECT_EQ(s->repeatedIds, -1);
  ASSERT_EQ(s->fields.size(), 1u);
  EXPECT_EQ(s->fields[0].name, "velocity");
}

// Each particle is written as id, position and velocity. The second has an infinite velocity but a
// sound position, so it still sets the lowest x, -1, and the highest z, 5.
TEST(FrameStatisticsTest, ProxyParticlesHaveIdsPositionsAndVelocitiesOnly) {
  TempDir dir;
  const float inf = std::numeric_limits<float>::infinity();
  testing::WriteFileBytes(dir.File("p_01.pxy"),
                          testing::ProxyFileBytes(3.0f, {{9, {1, 2, 3}, {0, 3, 4}},
                                                         {4, {-1, 0, 5}, {inf, 0, 0}},
                                                         {9, {0, 7, 1}, {1, 0, 0}}}));
  std::string error;
  const auto s = ReadFrameStatistics(dir.File("p_01.pxy"), SEQ_PARTICLE_PXY, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ((std::vector<double>(s->boundsMin, s->boundsMin + 3)), (std::vector<double>{-1, 0, 1}));
  EXPECT_EQ((std::vector<double>(s->boundsMax, s->boundsMax + 3)), (std::vector<double>{1, 7, 5}));
  EXPECT_EQ(s->nonFiniteVelocities, 1);
  // Only the speeds 5 and 1 are finite, which gives the mean 3.
  EXPECT_EQ(s->speed.min, 1.0);
  EXPECT_EQ(s->speed.max, 5.0);
  EXPECT_EQ(s->speed.mean, 3.0);
  // The two 9s are not neighbours, so comparing each id only with the one before it would miss the
  // repeat.
  EXPECT_EQ(s->repeatedIds, 1) << "ids 9, 4, 9 out of order";
  EXPECT_TRUE(s->fields.empty());
}

TEST(FrameStatisticsTest, MdVerticesWithTheirChannels) {
  TempDir dir;
  testing::MdFixture md;
  // Each row of values below holds seven floats per vertex: three for each channel of type 6 and
  // one for the channel of type 4.
  md.channels = {{0, "position", "", 6}, {1, "velocity", "", 6}, {9, "density", "", 4}};
  md.vertexCount = 3;
  md.faceCount = 1;
  md.values = {0, 0, 0, 1, 2, 2, 5,  //
               1, 1, 1, 0, 0, 0, 7,  //
               2, 3, 4, 0, 3, 4, 9};
  md.faces = {{0, 1, 2}};
  testing::WriteFileBytes(dir.File("m_001.md"), testing::MdFileBytes(md));
  std::string error;
  const auto s = ReadFrameStatistics(dir.File("m_001.md"), SEQ_MESH_MD, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->faces, 1);
  EXPECT_EQ(s->boundsMax[2], 4.0);
  EXPECT_EQ(s->speed.max, 5.0);
  // The velocities (1, 2, 2), (0, 0, 0) and (0, 3, 4) have the lengths 3, 0 and 5. The expected
  // mean is written as the same sum and division because EXPECT_EQ allows no rounding difference.
  EXPECT_EQ(s->speed.mean, (3.0 + 0.0 + 5.0) / 3.0);
  EXPECT_EQ(s->repeatedIds, -1);
  ASSERT_EQ(s->fields.size(), 1u);
  EXPECT_EQ(s->fields[0].name, "density");
  EXPECT_EQ(s->fields[0].range.mean, 7.0);
}

// A mesh without vertices stores no weights, so a weight count in its header costs nothing to
// read; its statistics must not make a range for each weight it claims.
TEST(FrameStatisticsTest, AnEmptyMeshClaimingManyWeightsHasNoWeightFields) {
  TempDir dir;
  testing::WriteMeshBinFixture(dir.File("w_0001.bin"), {0, 0, 2'000'000'000, false});
  std::string error;
  const auto s = ReadFrameStatistics(dir.File("w_0001.bin"), SEQ_MESH_BIN, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->count, 0);
  // The texture field is listed even though there is no vertex to give it a value.
  ASSERT_EQ(s->fields.size(), 1u);
  EXPECT_EQ(s->fields[0].name, "texture");
}

// Three failures that must stay distinguishable: a file cut short, a file that isn't there, and a
// type without statistics.
TEST(FrameStatisticsTest, AFrameThatDoesNotReadGivesTheReadersReason) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("t_1.hxc"), {0xDA, 0xBA, 0xFA, 0x70, 3, 0});
  struct Case {
    std::string path;
    std::int32_t type;
    std::string reason;
  };
  // The first and last case share one file, so the different reason can come only from the type.
  for (const Case& c : {Case{dir.File("t_1.hxc"), SEQ_PARTICLE_HXC, "needs"},
                        Case{dir.File("none_1.bin"), SEQ_PARTICLE_BIN, "does not open"},
                        Case{dir.File("t_1.hxc"), SEQ_MESH_LWO, "no statistics"}}) {
    std::string error;
    EXPECT_FALSE(ReadFrameStatistics(c.path, c.type, error));
    // Only a fragment of the message is compared, which leaves the rest of its wording free to
    // change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

}  // namespace
}  // namespace hyxel
