// Routing the channels of an HXC frame to the host by their names.

#include <array>
#include <string_view>
#include <variant>

#include "formats/particles/channel_type.h"
#include "source/particles/particle_id_words.h"
#include "source/particles/transfer_context.h"

namespace hyxel {

namespace {

// Channels of these names go to particle attributes rather than data channels.
enum class Attribute { kNone, kPosition, kVelocity, kAge, kMass };

// The match is exact and case-sensitive. Any other name yields kNone, which sends the channel on
// to the table lookup in HandOverChannels and, failing that, to a host channel of the same name.
Attribute AttributeOf(std::string_view name) {
  if (name == "position") return Attribute::kPosition;
  if (name == "velocity") return Attribute::kVelocity;
  if (name == "age") return Attribute::kAge;
  if (name == "mass") return Attribute::kMass;
  return Attribute::kNone;
}

// The channel's converted value of every handed-over particle; particles past the channel's
// values keep the zero of the type.
template <typename T, typename Convert>
const std::vector<T>& ChannelValues(const TransferContext& c, const HxcChannel& channel,
                                    std::vector<T>& out, Convert convert) {
  // The buffers are shared between channels (otherReals serves "age" as well as channels of other
  // names), so every element is reset first; otherwise particles past the stored values would show
  // the previous channel's data.
  out.assign(c.count(), T{});
  // An element size of zero counts as no values, which also avoids dividing by zero. The division
  // drops a partial last element: 50 bytes of 12-byte elements hold 4 values, so rows 0 to 3 are
  // read and row 4 keeps the zero.
  const std::size_t stored =
      channel.elementSize == 0 ? 0 : channel.data.size() / channel.elementSize;
  for (std::size_t k = 0; k < c.count(); ++k) {
    // Output is in hand-over order, input in file order: with indices {2, 5}, out[0] takes the
    // file's value 2 and out[1] its value 5.
    const auto i = static_cast<std::size_t>(c.indices[k]);
    // The callers apply the source's choice inside convert, so a particle without a stored value
    // gets plain zero whatever its source's mode is.
    if (i < stored) out[k] = convert(channel.type, channel.Element(i));
  }
  return out;
}

std::array<float, 3> AsVector(std::uint32_t type, const std::byte* value) {
  std::array<float, 3> v{};  // a scalar channel under a vector name gives zero
  ChannelValueToVector(type, value, v.data());
  return v;
}

// The "id_high" words of an "id" channel; a custom or zero id source has none.
void HandOverIdWords(TransferContext& c, const HxcChannel& channel) {
  // The ids are converted a second time, as 64-bit integers, because the buffer of the "id"
  // channel holds only 32 bits of each.
  std::vector<std::int64_t> stored;
  ChannelValues(c, channel, stored, ChannelValueToId);
  std::vector<std::int32_t>& highs = c.buffers.idHighs;
  // With a source that does not read the file the words all stay zero and firstWide stays empty:
  // HandOverIdHighWords then adds no channel, but still writes the zeros over an existing one.
  highs.assign(c.count(), 0);
  std::optional<std::int64_t> firstWide;
  if (c.sources[SOURCE_ID].mode == MODE_FILE) {
    for (std::size_t k = 0; k < c.count(); ++k) {
      highs[k] = IdHighWord(stored[k]);
      if (highs[k] != 0 && !firstWide) firstWide = stored[k];
    }
  }
  HandOverIdHighWords(c, c.ids, highs.data(), firstWide);
}

// A channel of the table, its value chosen by the channel's source.
void HandOverDataChannel(TransferContext& c, const HxcChannel& channel, const DataChannel& data,
                         std::int32_t index) {
  // A negative index means the host has no channel for this table entry, so its values are
  // dropped.
  if (index < 0) return;
  const ValueSource& source = c.sources[data.source];
  ChannelBuffers& buffers = c.buffers.channels;
  // The table entry holds a pointer to a buffer member; the element type of that buffer picks the
  // branch at compile time, and with it the conversion and the value tag, which must agree.
  std::visit(
      [&](auto column) {
        auto& out = buffers.*column;
        using Value = typename std::decay_t<decltype(out)>::value_type;
        if constexpr (std::is_same_v<Value, HxVector>) {
          ChannelValues(c, channel, out, [&](std::uint32_t type, const std::byte* value) {
            return ToHx(SelectVector(source, AsVector(type, value).data()));
          });
          c.system.SetChannelValues(c.ids, index, out.data(), HX_CHANNEL_VALUE_VECTOR);
        } else if constexpr (std::is_same_v<Value, std::int32_t>) {
          ChannelValues(c, channel, out, [&](std::uint32_t type, const std::byte* value) {
            return SelectInteger(source, ChannelValueToInt(type, value));
          });
          c.system.SetChannelValues(c.ids, index, out.data(), HX_CHANNEL_VALUE_INT32);
          // The "id" entry is recognised by its address, so `data` must refer into kDataChannels
          // itself and not to a copy.
          if (&data == &kDataChannels[CHANNEL_ID_DATA]) HandOverIdWords(c, channel);
        } else {
          ChannelValues(c, channel, out, [&](std::uint32_t type, const std::byte* value) {
            return static_cast<double>(SelectReal(source, ChannelValueToFloat(type, value, true)));
          });
          c.system.SetChannelValues(c.ids, index, out.data(), HX_CHANNEL_VALUE_REAL);
        }
      },
      data.column);
}

// A channel of another name: the data channel of its name, added when missing, whose host
// type (an existing channel keeps its own) decides the conversion.
void HandOverOtherChannel(TransferContext& c, const HxcChannel& channel) {
  std::int32_t index = FindDataChannel(c.system, channel.name);
  if (index < 0) index = c.system.AddChannel(ChannelDataType(channel.type), channel.name);
  // The host gave no channel, so this one is skipped and the remaining channels still go over.
  if (index < 0) return;
  TransferBuffers& b = c.buffers;
  switch (c.system.ChannelType(index)) {
    case HX_VALUE_BOOL:
      ChannelValues(c, channel, b.otherFlags, [](std::uint32_t type, const std::byte* value) {
        return static_cast<std::int8_t>(ChannelValueToBool(type, value));
      });
      c.system.SetChannelValues(c.ids, index, b.otherFlags.data(), HX_CHANNEL_VALUE_BOOL);
      break;
    case HX_VALUE_INT32:
      ChannelValues(c, channel, b.otherIntegers, ChannelValueToInt);
      c.system.SetChannelValues(c.ids, index, b.otherIntegers.data(), HX_CHANNEL_VALUE_INT32);
      break;
    case HX_VALUE_VECTOR:
      ChannelValues(c, channel, b.otherVectors, [](std::uint32_t type, const std::byte* value) {
        const std::array<float, 3> v = AsVector(type, value);
        return HxVector{v[0], v[1], v[2]};
      });
      c.system.SetChannelValues(c.ids, index, b.otherVectors.data(), HX_CHANNEL_VALUE_VECTOR);
      break;
    default:
      ChannelValues(c, channel, b.otherReals, [](std::uint32_t type, const std::byte* value) {
        return static_cast<double>(ChannelValueToFloat(type, value, true));
      });
      c.system.SetChannelValues(c.ids, index, b.otherReals.data(), HX_CHANNEL_VALUE_REAL);
      break;
  }
}

}  // namespace

// Channels are handed over one at a time in the file's order, each with its own bulk call, so an
// attribute without a channel in the file is not set here.
void HandOverChannels(TransferContext& c, const HxcParticleFile& hxc) {
  const ValueSources& s = c.sources;
  TransferBuffers& b = c.buffers;
  const auto real = [](const ValueSource& source) {
    // The lambda keeps a reference to the source, which lives in c.sources and so outlasts each
    // conversion.
    return [&source](std::uint32_t type, const std::byte* value) {
      return static_cast<double>(SelectReal(source, ChannelValueToFloat(type, value, true)));
    };
  };
  for (const HxcChannel& channel : hxc.channels) {
    switch (AttributeOf(channel.name)) {
      case Attribute::kPosition:
        ChannelValues(c, channel, b.positions, [&](std::uint32_t type, const std::byte* value) {
          return c.Place(AsVector(type, value).data());
        });
        c.system.SetPositions(c.ids, b.positions.data());
        break;
      case Attribute::kVelocity:
        ChannelValues(c, channel, b.velocities, [&](std::uint32_t type, const std::byte* value) {
          return ToHx(SelectVector(s[SOURCE_VELOCITY], AsVector(type, value).data()));
        });
        c.system.SetVelocities(c.ids, b.velocities.data());
        break;
      case Attribute::kAge: {
        // `seconds` refers to b.otherReals, used here as scratch space; it must be turned into
        // ages before another channel refills that buffer.
        const std::vector<double>& seconds =
            ChannelValues(c, channel, b.otherReals, real(s[SOURCE_AGE]));
        b.ages.resize(seconds.size());
        for (std::size_t k = 0; k < seconds.size(); ++k) {
          b.ages[k] = HostTime::FromSeconds(seconds[k]);
        }
        // Life spans are set before ages, the order HandOverRound keeps too. Both calls depend on
        // an "age" channel being present.
        c.system.SetLives(c.ids, c.life);
        c.system.SetAges(c.ids, b.ages.data());
        break;
      }
      case Attribute::kMass:
        ChannelValues(c, channel, b.masses, real(s[SOURCE_MASS]));
        c.system.SetMasses(c.ids, b.masses.data());
        break;
      case Attribute::kNone:
        if (const DataChannel* data = FindTransferChannel(channel.name)) {
          // `data` points into kDataChannels, so the pointer difference is its table position, and
          // c.channels runs parallel to the table: the third entry gives 2 and uses c.channels[2].
          HandOverDataChannel(c, channel, *data,
                              c.channels[static_cast<std::size_t>(data - kDataChannels.data())]);
        } else {
          HandOverOtherChannel(c, channel);
        }
        break;
    }
  }
}

}  // namespace hyxel
