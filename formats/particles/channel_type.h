#pragma once
// The value types of HXC channels and the conversions of one stored value (little-endian,
// vector components one after the other) to a float, an integer, a boolean or a vector.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hyxel {

enum ChannelType : std::uint32_t {
  CHANNEL_FLOAT3 = 1,
  CHANNEL_DOUBLE3 = 2,
  CHANNEL_FLOAT2 = 3,
  CHANNEL_UINT64 = 4,
  CHANNEL_UINT16 = 5,
  CHANNEL_UINT8 = 6,
  CHANNEL_INT32 = 7,
  CHANNEL_BOOL = 8,  // one byte, read as a signed 8-bit integer
  CHANNEL_FLOAT = 9,
  CHANNEL_DOUBLE = 10,
  CHANNEL_FLOAT4 = 11,
};

// Bytes of one value and its number of components; 0 for a code outside 1 to 11.
std::uint32_t ChannelTypeSize(std::uint32_t type);
std::uint32_t ChannelTypeComponents(std::uint32_t type);
// "float3", "uint64", ...; "undefined" for a code outside 1 to 11.
std::string_view ChannelTypeName(std::uint32_t type);

// Scalars as their value; float2, float3, float4 and double3 as the length of (at most)
// their first three components, or its square when `squared` is set. Other types give 0.
float ChannelValueToFloat(std::uint32_t type, const std::byte* value, bool squared);
// uint64 and int32 as their low 32 bits, the small integers and bool as their value,
// float and double truncated toward zero (INT32_MIN when out of range or NaN); 0 for
// vectors and other types.
std::int32_t ChannelValueToInt(std::uint32_t type, const std::byte* value);
// A particle id: uint64 whole (its 64 bits read as a signed number), the other types as
// ChannelValueToInt gives them.
std::int64_t ChannelValueToId(std::uint32_t type, const std::byte* value);
// Integers and bool: not zero; float and double: not equal to 0.0 (so NaN is true);
// vectors and other types: false.
bool ChannelValueToBool(std::uint32_t type, const std::byte* value);
// float3 and float4: the first three components; double3 rounded to floats; float2 with
// 0 as third component. Other types leave `out` unchanged.
void ChannelValueToVector(std::uint32_t type, const std::byte* value, float out[3]);

}  // namespace hyxel
