// The HXC channel cache format for `hyxel info`, `dump` and `check`.

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "utilities/binary_reader.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Writes each byte as two lowercase digits without separators, so the text is twice as long as the
// input and an empty vector gives an empty string.
std::string HexBytes(const std::vector<std::byte>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::byte b : bytes) {
    // The high four bits come first: byte 0xa5 gives index 10, "a", and then index 5, "5".
    text += kDigits[std::to_integer<unsigned>(b) >> 4];
    text += kDigits[std::to_integer<unsigned>(b) & 15];
  }
  return text;
}

// Reads `count` little-endian floats lying side by side, so `value` must point to at least 4 *
// count bytes. A count of 3 reads at offsets 0, 4 and 8, twelve bytes in all.
Json Floats(const std::byte* value, int count) {
  Json array = Json::array();
  for (int i = 0; i < count; ++i)
    array.push_back(FloatJson(LoadLittleEndian<float>(value + 4 * i)));
  return array;
}

// One stored value as JSON: vectors as their components, scalars as numbers.
Json ValueJson(std::uint32_t type, const std::byte* value) {
  // The type decides how many bytes are read from `value`, so it must be the type of the channel
  // that the pointer came from. A new channel type that is not a plain integer needs its own case
  // here.
  switch (type) {
    case CHANNEL_FLOAT3:
      return Floats(value, 3);
    case CHANNEL_DOUBLE3:
      // Doubles go into the document directly, without the float formatting of FloatJson. The
      // three components lie at offsets 0, 8 and 16, so 24 bytes are read.
      return Json::array({LoadLittleEndian<double>(value), LoadLittleEndian<double>(value + 8),
                          LoadLittleEndian<double>(value + 16)});
    case CHANNEL_FLOAT2:
      return Floats(value, 2);
    case CHANNEL_FLOAT4:
      return Floats(value, 4);
    case CHANNEL_UINT64:
      // Stays an unsigned 64-bit number, which the JSON type can hold over its whole range.
      return LoadLittleEndian<std::uint64_t>(value);
    case CHANNEL_DOUBLE:
      return LoadLittleEndian<double>(value);
    case CHANNEL_FLOAT:
      return FloatJson(LoadLittleEndian<float>(value));
    default:
      // The remaining types are shown as integers, with the conversion left to ChannelValueToInt.
      return ChannelValueToInt(type, value);
  }
}

class ParticleHxcFormat : public FileFormat {
 public:
  std::string_view name() const override { return "HXC channel cache"; }
  bool MatchesMagic(std::span<const std::byte> head) const override {
    return StartsWithMagic(head, kHxcMagic);
  }
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".hxc", false);
  }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_PARTICLE_HXC; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    auto handle = ReadParticleFrameFor(path, SEQ_PARTICLE_HXC, options, result);
    if (handle == nullptr) return result;
    // An unchecked cast again: the reader has this type because SEQ_PARTICLE_HXC was asked for
    // above.
    const HxcParticleFile& f = static_cast<const HxcParticleReader&>(*handle).record();
    Json& d = result.document;
    d["magic"] = MagicJson(f.magic);
    d["version"] = f.version;
    d["particleCount"] = f.particleCount;
    d["channelCount"] = f.channelCount;
    d["headerVector1"] = FloatsJson(f.headerVector1);
    d["headerVector2"] = FloatsJson(f.headerVector2);
    Json channels = Json::array();
    for (const HxcChannel& c : f.channels) {
      // The stored values are shown as raw bytes in hex, so they appear exactly as held, whatever
      // the type of the channel. The decoded values of the particles follow under "particles".
      channels.push_back(
          {{"name", c.name},
           {"nameLength", c.nameLength},
           {"type", c.type},
           {"typeName", std::string(ChannelTypeName(c.type))},
           {"reservedSize", c.reservedSize},
           {"packedSize", c.packedSize},
           {"elementSize", c.elementSize},
           {"dataSize", c.dataSize},
           {"values",
            Json::array({HexBytes(c.values[0]), HexBytes(c.values[1]), HexBytes(c.values[2])})},
           {"componentValues",
            Json::array({HexBytes(c.componentValues[0]), HexBytes(c.componentValues[1])})}});
    }
    d["channels"] = std::move(channels);
    AddHandleView(*handle, options, d);
    if (options.records) {
      Json particles = Json::array();
      // The data is held by channel, so there is no vector of particles whose size could be used;
      // `loadedCount` gives the number of elements that may be asked of each channel.
      const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(f.loadedCount));
      for (std::size_t i = 0; i < shown; ++i) {
        Json particle = Json::object();
        // Gathers one particle across the channels: with channels "position" and "id", particle 2
        // gets element 2 of each. The channel name is the key, so if two channels had the same
        // name, the later value would replace the earlier one.
        for (const HxcChannel& c : f.channels) particle[c.name] = ValueJson(c.type, c.Element(i));
        particles.push_back(std::move(particle));
      }
      d["particles"] = std::move(particles);
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(ParticleHxcFormat);

}  // namespace hyxel::tool
