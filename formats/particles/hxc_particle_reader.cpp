// The particle handle's answers from HXC channels.

#include "formats/particles/hxc_particle_reader.h"

#include "formats/particles/channel_type.h"

namespace hyxel {

namespace {

// The value of `index` in the first channel called `name`, or null.
const std::byte* ChannelElement(const HxcParticleFile& f, std::string_view name, std::size_t index,
                                std::uint32_t& type) {
  const HxcChannel* channel = FindHxcChannel(&f, name);
  // The data is counted in bytes, so dividing by the element size gives the number of loaded
  // values: 36 bytes of 12-byte elements are 3 values, and index 3 answers null. The caller's type
  // is written only when a value is found.
  if (channel == nullptr || index >= channel->data.size() / channel->elementSize) return nullptr;
  type = channel->type;
  return channel->Element(index);
}

}  // namespace

HxcParticleReader::HxcParticleReader(std::unique_ptr<HxcParticleFile> record)
    : record_(std::move(record)) {}

HxcParticleReader::~HxcParticleReader() {
  FreeHxcParticleFile(std::move(record_));
}

int HxcParticleReader::Read(float loadPercent) {
  return ReadHxcParticleFrame(record_.get(), loadPercent);
}

void HxcParticleReader::Close() {
  // The record itself stays owned until the destructor, so the accessors can still be asked
  // afterwards.
  CloseHxcParticleFile(record_.get());
}

std::int32_t HxcParticleReader::Id(std::size_t index) const {
  std::uint32_t type = 0;
  const std::byte* value = ChannelElement(*record_, "id", index, type);
  // The channel's own type code picks the conversion. An index past the stored values answers -1
  // just as a missing channel does.
  return value != nullptr ? ChannelValueToInt(type, value) : -1;
}

void HxcParticleReader::Ids(std::span<std::int64_t> out) const {
  const HxcChannel* channel = FindHxcChannel(record_.get(), "id");
  const std::size_t stored = channel == nullptr ? 0 : channel->data.size() / channel->elementSize;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Every entry of the span is written: with 3 stored ids and room for 5, the last two become
    // -1. A missing channel has a stored count of 0, so the pointer is not followed then.
    out[i] = i < stored ? ChannelValueToId(channel->type, channel->Element(i)) : -1;
  }
}

void HxcParticleReader::Position(std::size_t index, float out[3]) const {
  for (const HxcChannel& channel : record_->channels) {
    // Without a matching channel nothing is written here, so the caller has to set a default
    // first, as ParticlePosition does.
    if (channel.name == "position" && index < channel.data.size() / channel.elementSize) {
      ChannelValueToVector(channel.type, channel.Element(index), out);
    }
  }
}

float HxcParticleReader::Property(std::size_t index, std::int32_t code) const {
  std::uint32_t type = 0;
  const std::byte* value = ChannelElement(*record_, ParticlePropertyChannel(code), index, type);
  if (value == nullptr) return 0.0f;
  // Both texture codes share one vector channel, so the component is picked here, before the
  // general conversion below reduces a vector to a single number.
  if (code == PROPERTY_TEXTURE_U || code == PROPERTY_TEXTURE_V) {
    float uvw[3] = {};
    ChannelValueToVector(type, value, uvw);
    return uvw[code == PROPERTY_TEXTURE_U ? 0 : 1];
  }
  return ChannelValueToFloat(type, value, true);
}

}  // namespace hyxel
