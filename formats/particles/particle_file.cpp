#include "formats/particles/particle_file.h"

#include "formats/particles/channel_type.h"
#include "utilities/vector_length.h"

namespace hyxel {

namespace {

constexpr std::string_view kPropertyChannels[] = {
    "velocity",  "normal",    "force",   "texture",  "texture", "neighbor",    "age",
    "isolation", "viscosity", "density", "pressure", "mass",    "temperature", "vorticity",
};

float SquaredLength(const float (&v)[3]) {
  return VectorLengthSquared(v[0], v[1], v[2]);
}

float BinProperty(const BinParticle& p, std::int32_t code) {
  switch (code) {
    case PROPERTY_VELOCITY:
      return SquaredLength(p.velocity);
    case PROPERTY_NORMAL:
      return SquaredLength(p.normal);
    case PROPERTY_FORCE:
      return SquaredLength(p.force);
    case PROPERTY_TEXTURE_U:
      return p.texture[0];
    case PROPERTY_TEXTURE_V:
      return p.texture[1];
    case PROPERTY_NEIGHBORS:
      return static_cast<float>(p.neighbors);
    case PROPERTY_AGE:
      return p.age;
    case PROPERTY_ISOLATION:
      return p.isolation;
    case PROPERTY_VISCOSITY:
      return p.viscosity;
    case PROPERTY_DENSITY:
      return p.density;
    case PROPERTY_PRESSURE:
      return p.pressure;
    case PROPERTY_MASS:
      return p.mass;
    case PROPERTY_TEMPERATURE:
      return p.temperature;
    case PROPERTY_VORTICITY:
      return SquaredLength(p.vorticity);
    default:
      return 0.0f;
  }
}

// The HXC value of `index` in the first channel called `name`, or null.
const std::byte* HxcValue(const HxcParticleFile& f, std::string_view name, std::size_t index,
                          std::uint32_t& type) {
  const HxcChannel* channel = FindHxcChannel(&f, name);
  if (channel == nullptr || index >= channel->data.size() / channel->elementSize) return nullptr;
  type = channel->type;
  return channel->Element(index);
}

float HxcProperty(const HxcParticleFile& f, std::size_t index, std::int32_t code) {
  std::uint32_t type = 0;
  const std::byte* value = HxcValue(f, ParticlePropertyChannel(code), index, type);
  if (value == nullptr) return 0.0f;
  if (code == PROPERTY_TEXTURE_U || code == PROPERTY_TEXTURE_V) {
    float uvw[3] = {};
    ChannelValueToVector(type, value, uvw);
    return uvw[code == PROPERTY_TEXTURE_U ? 0 : 1];
  }
  return ChannelValueToFloat(type, value, true);
}

bool InRange(const ParticleFile* handle, std::int32_t index) {
  return index >= 0 && index < LoadedParticleCount(handle);
}

}  // namespace

std::string_view ParticlePropertyChannel(std::int32_t code) {
  if (code < 1 || code > kParticlePropertyCount) return {};
  return kPropertyChannels[code - 1];
}

std::unique_ptr<ParticleFile> OpenParticleFile(const std::string& path, bool forWriting,
                                               std::int32_t type) {
  auto handle = std::make_unique<ParticleFile>();
  handle->type = type;
  switch (type) {
    case SEQ_PARTICLE_BIN:
      handle->bin = OpenBinParticleFile(path, forWriting);
      if (handle->bin == nullptr) return nullptr;
      break;
    case SEQ_PARTICLE_PXY:
      handle->proxy = OpenProxyParticleFile(path, forWriting);
      if (handle->proxy == nullptr) return nullptr;
      break;
    case SEQ_PARTICLE_HXC:
      handle->hxc = OpenHxcParticleFile(path, forWriting);
      if (handle->hxc == nullptr) return nullptr;
      break;
    default:
      return nullptr;
  }
  return handle;
}

int ReadParticleFrame(ParticleFile* handle, float loadPercent) {
  if (handle == nullptr) return 1;
  if (handle->bin) return ReadBinParticleFrame(handle->bin.get(), loadPercent);
  if (handle->proxy) return ReadProxyParticleFrame(handle->proxy.get(), loadPercent);
  if (handle->hxc) return ReadHxcParticleFrame(handle->hxc.get(), loadPercent);
  return 1;
}

int CloseParticleFile(ParticleFile* handle) {
  if (handle == nullptr) return 1;
  if (handle->bin) {
    CloseBinParticleFile(handle->bin.get());
  } else if (handle->proxy) {
    CloseProxyParticleFile(handle->proxy.get());
  } else if (handle->hxc) {
    CloseHxcParticleFile(handle->hxc.get());
  }
  return 0;
}

void FreeParticleFile(std::unique_ptr<ParticleFile> handle) {
  if (handle == nullptr) return;
  FreeBinParticleFile(std::move(handle->bin));
  FreeProxyParticleFile(std::move(handle->proxy));
  FreeHxcParticleFile(std::move(handle->hxc));
}

std::int32_t LoadedParticleCount(const ParticleFile* handle) {
  if (handle == nullptr) return 0;
  if (handle->bin) return handle->bin->loadedCount;
  if (handle->proxy) return handle->proxy->loadedCount;
  if (handle->hxc) return handle->hxc->loadedCount;
  return 0;
}

std::int32_t FileParticleCount(const ParticleFile* handle) {
  if (handle == nullptr) return 0;
  if (handle->bin) return handle->bin->particleCount;
  if (handle->proxy) return handle->proxy->particleCount;
  if (handle->hxc) return handle->hxc->particleCount;
  return 0;
}

std::int32_t ParticleId(const ParticleFile* handle, std::int32_t index) {
  if (!InRange(handle, index)) return -1;
  const auto i = static_cast<std::size_t>(index);
  if (handle->bin) return static_cast<std::int32_t>(handle->bin->particles[i].id);
  if (handle->proxy) return static_cast<std::int32_t>(handle->proxy->particles[i].id);
  std::uint32_t type = 0;
  const std::byte* value = HxcValue(*handle->hxc, "id", i, type);
  return value != nullptr ? ChannelValueToInt(type, value) : -1;
}

void ParticlePosition(const ParticleFile* handle, std::int32_t index, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!InRange(handle, index)) return;
  const auto i = static_cast<std::size_t>(index);
  const float* position = nullptr;
  if (handle->bin) {
    position = handle->bin->particles[i].position;
  } else if (handle->proxy) {
    position = handle->proxy->particles[i].position;
  } else {
    // Every channel named "position" is applied in turn; the last vector one wins.
    for (const HxcChannel& channel : handle->hxc->channels) {
      if (channel.name == "position" && i < channel.data.size() / channel.elementSize) {
        ChannelValueToVector(channel.type, channel.Element(i), out);
      }
    }
    return;
  }
  for (int k = 0; k < 3; ++k) out[k] = position[k];
}

float ParticlePropertyValue(const ParticleFile* handle, std::int32_t index, std::int32_t code) {
  if (!InRange(handle, index) || code < 1 || code > kParticlePropertyCount) return 0.0f;
  const auto i = static_cast<std::size_t>(index);
  if (handle->bin) return BinProperty(handle->bin->particles[i], code);
  if (handle->proxy) {
    return code == PROPERTY_VELOCITY ? SquaredLength(handle->proxy->particles[i].velocity) : 0.0f;
  }
  return HxcProperty(*handle->hxc, i, code);
}

const std::string& ParticleFileError(const ParticleFile* handle) {
  static const std::string kNone;
  if (handle == nullptr) return kNone;
  if (handle->bin) return handle->bin->error;
  if (handle->proxy) return handle->proxy->error;
  if (handle->hxc) return handle->hxc->error;
  return kNone;
}

}  // namespace hyxel
