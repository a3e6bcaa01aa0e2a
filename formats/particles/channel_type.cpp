// The HXC channel type table and the conversions of one stored channel value.

#include "formats/particles/channel_type.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "utilities/binary_reader.h"
#include "utilities/vector_length.h"

namespace hyxel {

namespace {

struct TypeInfo {
  std::string_view name;
  std::uint32_t size;
  std::uint32_t components;
};

// Indexed directly by the type code, so the order must match the ChannelType values: code 4 finds
// uint64 with 8 bytes and 1 component. Entry 0 stands for every unknown code.
constexpr TypeInfo kTypes[] = {
    {"undefined", 0, 0}, {"float3", 12, 3}, {"double3", 24, 3}, {"float2", 8, 2},
    {"uint64", 8, 1},    {"uint16", 2, 1},  {"uint8", 1, 1},    {"int32", 4, 1},
    {"bool", 1, 1},      {"float", 4, 1},   {"double", 8, 1},   {"float4", 16, 4},
};

// A code past the table, such as 12, falls back to entry 0, so its size of 0 tells callers that
// the type is unknown.
const TypeInfo& Info(std::uint32_t type) {
  return type < std::size(kTypes) ? kTypes[type] : kTypes[0];
}

// The vector of a vector type (missing components 0); false for the other types.
bool LoadVector(std::uint32_t type, const std::byte* value, float out[3]) {
  switch (type) {
    case CHANNEL_FLOAT3:
    // Shares the float3 path: the fourth component is never read.
    case CHANNEL_FLOAT4:
      for (int i = 0; i < 3; ++i) out[i] = LoadLittleEndian<float>(value + 4 * i);
      return true;
    case CHANNEL_DOUBLE3:
      for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(LoadLittleEndian<double>(value + 8 * i));
      }
      return true;
    case CHANNEL_FLOAT2:
      out[0] = LoadLittleEndian<float>(value);
      out[1] = LoadLittleEndian<float>(value + 4);
      out[2] = 0.0f;
      return true;
    default:
      return false;
  }
}

// Truncation toward zero that stays defined for every input: values outside the 32-bit
// range and NaN give INT32_MIN, the value the x86 conversion instruction answers.
std::int32_t Truncate(double value) {
  // Written as a negated range test so that NaN, which fails both comparisons, lands here too. The
  // bounds are open and one beyond the integers because the fraction is cut off: 2147483647.9
  // still gives 2147483647, and -2147483648.5 gives -2147483648.
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::uint32_t ChannelTypeSize(std::uint32_t type) {
  return Info(type).size;
}

std::uint32_t ChannelTypeComponents(std::uint32_t type) {
  return Info(type).components;
}

std::string_view ChannelTypeName(std::uint32_t type) {
  return Info(type).name;
}

// Vectors are tried first, and only they heed `squared`. A float4 of (1, 2, 2, 9) gives 3, or 9
// when squared, while a scalar float of 3 gives 3 either way.
float ChannelValueToFloat(std::uint32_t type, const std::byte* value, bool squared) {
  float v[3];
  if (LoadVector(type, value, v)) {
    return squared ? VectorLengthSquared(v[0], v[1], v[2]) : VectorLength(v[0], v[1], v[2]);
  }
  switch (type) {
    case CHANNEL_UINT64:
      return static_cast<float>(LoadLittleEndian<std::uint64_t>(value));
    case CHANNEL_UINT16:
      return LoadLittleEndian<std::uint16_t>(value);
    case CHANNEL_UINT8:
      return LoadLittleEndian<std::uint8_t>(value);
    case CHANNEL_INT32:
      return static_cast<float>(LoadLittleEndian<std::int32_t>(value));
    case CHANNEL_BOOL:
      // The byte is signed here, so a stored 0xFF gives -1, not 255.
      return LoadLittleEndian<std::int8_t>(value);
    case CHANNEL_FLOAT:
      return LoadLittleEndian<float>(value);
    case CHANNEL_DOUBLE:
      return static_cast<float>(LoadLittleEndian<double>(value));
    default:
      return 0.0f;
  }
}

std::int32_t ChannelValueToInt(std::uint32_t type, const std::byte* value) {
  switch (type) {
    // A uint64 of 4294967301 (2^32 + 5) gives 5, so ids that differ only in their high half become
    // equal here; ChannelValueToId keeps them apart.
    case CHANNEL_UINT64:
    case CHANNEL_INT32:
      // Both are stored little-endian, so their low 32 bits come first.
      return LoadLittleEndian<std::int32_t>(value);
    case CHANNEL_UINT16:
      return LoadLittleEndian<std::uint16_t>(value);
    case CHANNEL_UINT8:
      return LoadLittleEndian<std::uint8_t>(value);
    case CHANNEL_BOOL:
      return LoadLittleEndian<std::int8_t>(value);
    case CHANNEL_FLOAT:
      return Truncate(LoadLittleEndian<float>(value));
    case CHANNEL_DOUBLE:
      return Truncate(LoadLittleEndian<double>(value));
    default:
      return 0;
  }
}

// Only uint64 needs its own path, since the other integer types fit in 32 bits. Those widen with
// their sign: an int32 of -1 stays -1, and a uint16 of 65535 stays 65535.
std::int64_t ChannelValueToId(std::uint32_t type, const std::byte* value) {
  if (type != CHANNEL_UINT64) return ChannelValueToInt(type, value);
  return static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(value));
}

bool ChannelValueToBool(std::uint32_t type, const std::byte* value) {
  switch (type) {
    case CHANNEL_UINT64:
      return LoadLittleEndian<std::uint64_t>(value) != 0;
    case CHANNEL_UINT16:
      return LoadLittleEndian<std::uint16_t>(value) != 0;
    case CHANNEL_UINT8:
    case CHANNEL_BOOL:
      // Reading bool as unsigned is fine here, unlike in the numeric conversions, because the sign
      // does not matter to a test against zero.
      return LoadLittleEndian<std::uint8_t>(value) != 0;
    case CHANNEL_INT32:
      return LoadLittleEndian<std::int32_t>(value) != 0;
    case CHANNEL_FLOAT:
      // Negative zero compares equal to 0.0f, so it counts as false although its bits are not all
      // zero.
      return LoadLittleEndian<float>(value) != 0.0f;
    case CHANNEL_DOUBLE:
      return LoadLittleEndian<double>(value) != 0.0;
    default:
      return false;
  }
}

// Nothing reports whether a vector was found, so a caller that may pass a scalar type has to fill
// `out` with its own default first.
void ChannelValueToVector(std::uint32_t type, const std::byte* value, float out[3]) {
  float v[3];
  if (LoadVector(type, value, v)) {
    for (int i = 0; i < 3; ++i) out[i] = v[i];
  }
}

}  // namespace hyxel
