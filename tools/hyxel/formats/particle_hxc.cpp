// The HXC channel cache format for `hyxel info`, `dump` and `check`.

#include <algorithm>

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_reader.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/particle_view.h"
#include "tools/hyxel/record_writer.h"
#include "utilities/binary_reader.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Shows a channel cache as a JSON header, a table of its channels and, when records are asked for,
// a list of particles. Values are stored by channel, so a particle's record is gathered across
// them: RecordChannels picks the channels once, then WriteValue decodes each one's element for
// that particle according to its type code. The channels belong to the reader kept in
// result.source, which has to outlive the list. HexBytes serves the table alone, printing stored
// bytes without interpreting them.
std::string HexBytes(const std::vector<std::byte>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::byte b : bytes) {
    // The high half comes first and each byte gives two digits, so 0x0a becomes "0a"; an empty
    // vector gives empty text.
    text += kDigits[std::to_integer<unsigned>(b) >> 4];
    text += kDigits[std::to_integer<unsigned>(b) & 15];
  }
  return text;
}

void WriteFloats(std::string_view key, const std::byte* value, std::size_t count, RecordWriter& w) {
  // The count must not exceed these four places; WriteValue passes 2, 3 or 4.
  float values[4];
  for (std::size_t i = 0; i < count; ++i) values[i] = LoadLittleEndian<float>(value + 4 * i);
  w.Floats(key, std::span<const float>(values, count));
}

// Writes one stored value: vectors as their components, scalars as numbers.
void WriteValue(std::string_view key, std::uint32_t type, const std::byte* value, RecordWriter& w) {
  switch (type) {
    case CHANNEL_FLOAT3:
      return WriteFloats(key, value, 3, w);
    // Components lie 8 bytes apart and are written as doubles, so they do not lose digits by
    // passing through the float helper.
    case CHANNEL_DOUBLE3: {
      const double values[3] = {LoadLittleEndian<double>(value),
                                LoadLittleEndian<double>(value + 8),
                                LoadLittleEndian<double>(value + 16)};
      return w.Doubles(key, values);
    }
    case CHANNEL_FLOAT2:
      return WriteFloats(key, value, 2, w);
    case CHANNEL_FLOAT4:
      return WriteFloats(key, value, 4, w);
    // Written as unsigned, so that values from 2^63 upward do not come out negative.
    case CHANNEL_UINT64:
      return w.UInt(key, LoadLittleEndian<std::uint64_t>(value));
    case CHANNEL_DOUBLE:
      return w.Double(key, LoadLittleEndian<double>(value));
    case CHANNEL_FLOAT:
      return w.Float(key, LoadLittleEndian<float>(value));
    // Each type without a case of its own is printed as one integer, so a new vector or
    // floating-point type needs a case above.
    default:
      return w.Int(key, ChannelValueToInt(type, value));
  }
}

// The channels a particle record shows, in order: one per name, where the name first
// appears, with the last channel of that name (as a record keyed by name keeps them).
std::vector<const HxcChannel*> RecordChannels(const std::vector<HxcChannel>& channels) {
  // Channels named a, b, a give two entries: the second a takes the place of the first, and the
  // order stays a, b. The result points into `channels`, so that vector must stay alive and
  // unchanged while the pointers are in use.
  std::vector<const HxcChannel*> shown;
  for (const HxcChannel& c : channels) {
    const auto same = std::find_if(shown.begin(), shown.end(),
                                   [&c](const HxcChannel* s) { return s->name == c.name; });
    if (same != shown.end()) {
      *same = &c;
    } else {
      shown.push_back(&c);
    }
  }
  return shown;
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
    std::shared_ptr<const ParticleFile> handle =
        ReadParticleFrameFor(path, SEQ_PARTICLE_HXC, options, result);
    if (handle == nullptr) return result;
    result.source = handle;
    // The cast is unchecked and relies on the frame having been requested as SEQ_PARTICLE_HXC.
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
      // The table lists every channel, repeated names included; only the particle records merge
      // them.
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
    AddHandleView(*handle, options, result);
    if (options.records) {
      // Uses the loaded count because Element is indexed by loaded particle, and a partial load
      // can hold fewer than particleCount.
      const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(f.loadedCount));
      // The capture runs RecordChannels once for the whole list, not once per particle, and the
      // lambda then owns the vector of pointers.
      result.AddStream("particles", shown,
                       [channels = RecordChannels(f.channels)](std::size_t i, RecordWriter& w) {
                         for (const HxcChannel* c : channels) {
                           WriteValue(c->name, c->type, c->Element(i), w);
                         }
                       });
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(ParticleHxcFormat);

}  // namespace hyxel::tool
