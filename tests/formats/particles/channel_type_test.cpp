// The HXC channel types and value conversions.

#include "formats/particles/channel_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::ValueBytes;

// Only a view into the bytes. A temporary passed in lives to the end of the full expression, which
// is long enough for a conversion called in that same expression, but the pointer must not be
// stored beyond it.
const std::byte* At(const Bytes& bytes) {
  return reinterpret_cast<const std::byte*>(bytes.data());
}

// Codes 1 to 11 are known. The neighbours 0 and 12 and the largest 32-bit value must give
// "undefined" with size and component count 0, so that a code from a file can be looked up before
// it is checked.
TEST(ChannelTypeTest, DescribesEveryTypeCode) {
  struct Case {
    std::uint32_t type;
    const char* name;
    std::uint32_t size;
    std::uint32_t components;
  };
  const Case cases[] = {
      {1, "float3", 12, 3},    {2, "double3", 24, 3},
      {3, "float2", 8, 2},     {4, "uint64", 8, 1},
      {5, "uint16", 2, 1},     {6, "uint8", 1, 1},
      {7, "int32", 4, 1},      {8, "bool", 1, 1},
      {9, "float", 4, 1},      {10, "double", 8, 1},
      {11, "float4", 16, 4},   {0, "undefined", 0, 0},
      {12, "undefined", 0, 0}, {0xFFFFFFFF, "undefined", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(ChannelTypeName(c.type), c.name);
    EXPECT_EQ(ChannelTypeSize(c.type), c.size);
    EXPECT_EQ(ChannelTypeComponents(c.type), c.components);
  }
}

// A vector becomes a float through its length: (3, 4, 0) gives 25 with the flag and 5 without. For
// scalar types the flag changes nothing, so -7 stays -7 both ways.
TEST(ChannelTypeTest, ConvertsValuesToScalars) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::uint32_t type;
    Bytes value;
    float squared;  // ChannelValueToFloat with the flag
    float plain;    // and without
    // Vector types answer 0. A uint64 keeps its low 32 bits, so 4294967301, which is 2^32 + 5,
    // becomes 5.
    std::int32_t integer;
    // Decided from the value itself and not from the integer beside it: 2^40 has the integer 0 but
    // is true. Vector types are false even when their components are not zero.
    bool boolean;
  };
  const Case cases[] = {
      {"float3", CHANNEL_FLOAT3, ValueBytes<float>({3, 4, 0}), 25, 5, 0, false},
      {"float4 ignores w", CHANNEL_FLOAT4, ValueBytes<float>({1, 2, 2, 100}), 9, 3, 0, false},
      {"double3", CHANNEL_DOUBLE3, ValueBytes<double>({1, 2, 2}), 9, 3, 0, false},
      {"float2", CHANNEL_FLOAT2, ValueBytes<float>({3, 4}), 25, 5, 0, false},
      {"uint64 beyond 32 bits", CHANNEL_UINT64, ValueBytes<std::uint64_t>({4294967301ull}),
       4294967301.0f, 4294967301.0f, 5, true},
      {"uint64 high bits only", CHANNEL_UINT64, ValueBytes<std::uint64_t>({1ull << 40}),
       1099511627776.0f, 1099511627776.0f, 0, true},
      {"uint16", CHANNEL_UINT16, ValueBytes<std::uint16_t>({65535}), 65535, 65535, 65535, true},
      {"uint8", CHANNEL_UINT8, ValueBytes<std::uint8_t>({200}), 200, 200, 200, true},
      {"int32", CHANNEL_INT32, ValueBytes<std::int32_t>({-7}), -7, -7, -7, true},
      {"bool as a signed byte", CHANNEL_BOOL, ValueBytes<std::uint8_t>({0xFF}), -1, -1, -1, true},
      {"bool false", CHANNEL_BOOL, ValueBytes<std::uint8_t>({0}), 0, 0, 0, false},
      {"float truncates", CHANNEL_FLOAT, ValueBytes<float>({-2.75f}), -2.75f, -2.75f, -2, true},
      {"double truncates", CHANNEL_DOUBLE, ValueBytes<double>({7.9}), 7.9f, 7.9f, 7, true},
      {"float zero", CHANNEL_FLOAT, ValueBytes<float>({-0.0f}), -0.0f, -0.0f, 0, false},
      {"unknown type", 12, ValueBytes<float>({1, 1, 1, 1}), 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChannelValueToFloat(c.type, At(c.value), true), c.squared);
    EXPECT_EQ(ChannelValueToFloat(c.type, At(c.value), false), c.plain);
    EXPECT_EQ(ChannelValueToInt(c.type, At(c.value)), c.integer);
    EXPECT_EQ(ChannelValueToBool(c.type, At(c.value)), c.boolean);
  }
  // NaN is not equal to 0.0, so it is true; out-of-range floats stay defined.
  EXPECT_TRUE(ChannelValueToBool(CHANNEL_FLOAT, At(ValueBytes<float>({nan}))));
  // NaN equals nothing, not even itself, so it needs isnan where the table compares with ==.
  EXPECT_TRUE(std::isnan(ChannelValueToFloat(CHANNEL_FLOAT, At(ValueBytes<float>({nan})), true)));
  // A plain C++ cast of NaN or of an out-of-range value to an integer is undefined. Here both have
  // a fixed answer, INT32_MIN, even for the positive 1e20.
  EXPECT_EQ(ChannelValueToInt(CHANNEL_FLOAT, At(ValueBytes<float>({nan}))), INT32_MIN);
  EXPECT_EQ(ChannelValueToInt(CHANNEL_DOUBLE, At(ValueBytes<double>({1e20}))), INT32_MIN);
  EXPECT_EQ(ChannelValueToInt(CHANNEL_DOUBLE, At(ValueBytes<double>({-2147483648.5}))), INT32_MIN);
  // The limit applies after truncation: 2147483647.5 lies above INT32_MAX but truncates to it, so
  // it must not be treated as out of range.
  EXPECT_EQ(ChannelValueToInt(CHANNEL_DOUBLE, At(ValueBytes<double>({2147483647.5}))), INT32_MAX);
}

// Vector types fill all three outputs: float2 sets the third to 0, and float4 drops its fourth
// component. Scalar types must not write to the output, which keeps whatever the caller put there.
TEST(ChannelTypeTest, ConvertsVectorTypesToVectorsAndLeavesOthersAlone) {
  struct Case {
    const char* what;
    std::uint32_t type;
    Bytes value;
    float expected[3];
  };
  const Case cases[] = {
      {"float3", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3}), {1, 2, 3}},
      {"double3", CHANNEL_DOUBLE3, ValueBytes<double>({1.0, 2.0, 2.0}), {1, 2, 2}},
      {"float2", CHANNEL_FLOAT2, ValueBytes<float>({0.25f, 0.75f}), {0.25f, 0.75f, 0}},
      {"float4", CHANNEL_FLOAT4, ValueBytes<float>({4, 5, 6, 7}), {4, 5, 6}},
      {"float is no vector", CHANNEL_FLOAT, ValueBytes<float>({9}), {-1, -1, -1}},
      {"uint64 is no vector", CHANNEL_UINT64, ValueBytes<std::uint64_t>({9}), {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No vector in the table contains -1, so a -1 left over marks a component that was not
    // written.
    float out[3] = {-1, -1, -1};
    ChannelValueToVector(c.type, At(c.value), out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.expected[k]) << k;
  }
}

}  // namespace
}  // namespace hyxel
