#pragma once
// One handle in front of the three particle cache formats (BIN, proxy, HXC): open, read
// with a load percentage, close, free, and ask each loaded particle for its id, position
// and scalar properties without knowing the format.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/proxy_particle_file.h"
#include "formats/sequence_type.h"

namespace hyxel {

// The scalar properties that consumers ask for by code; vectors answer their squared
// length.
enum ParticleProperty : std::int32_t {
  PROPERTY_VELOCITY = 1,
  PROPERTY_NORMAL = 2,
  PROPERTY_FORCE = 3,
  PROPERTY_TEXTURE_U = 4,
  PROPERTY_TEXTURE_V = 5,
  PROPERTY_NEIGHBORS = 6,
  PROPERTY_AGE = 7,
  PROPERTY_ISOLATION = 8,
  PROPERTY_VISCOSITY = 9,
  PROPERTY_DENSITY = 10,
  PROPERTY_PRESSURE = 11,
  PROPERTY_MASS = 12,
  PROPERTY_TEMPERATURE = 13,
  PROPERTY_VORTICITY = 14,
};
inline constexpr std::int32_t kParticlePropertyCount = 14;

// The HXC channel that answers a property code; empty outside 1 to 14.
std::string_view ParticlePropertyChannel(std::int32_t code);

struct ParticleFile {
  std::int32_t type = SEQ_PARTICLE_BIN;  // SEQ_PARTICLE_BIN, SEQ_PARTICLE_PXY or SEQ_PARTICLE_HXC
  // Exactly one is set; operations use the first set one in this order.
  std::unique_ptr<BinParticleFile> bin;
  std::unique_ptr<ProxyParticleFile> proxy;
  std::unique_ptr<HxcParticleFile> hxc;
};

// Null for a type other than 0, 1 and 5, or when the file does not open.
std::unique_ptr<ParticleFile> OpenParticleFile(const std::string& path, bool forWriting,
                                               std::int32_t type);
// The format's read; 1 for a null handle or one without a record.
int ReadParticleFrame(ParticleFile* handle, float loadPercent);
// Closes the OS file and keeps the data: 0, or 1 for a null handle.
int CloseParticleFile(ParticleFile* handle);
void FreeParticleFile(std::unique_ptr<ParticleFile> handle);

// Loaded particles are addressed 0 .. LoadedParticleCount - 1. The accessors answer their
// null-handle value (0, -1 or the origin) for a null handle or an index outside that range.
std::int32_t LoadedParticleCount(const ParticleFile* handle);
std::int32_t FileParticleCount(const ParticleFile* handle);
// The low 32 bits of the id; HXC: the "id" channel, -1 without one.
std::int32_t ParticleId(const ParticleFile* handle, std::int32_t index);
// HXC: the last "position" channel of a vector type; the origin without one.
void ParticlePosition(const ParticleFile* handle, std::int32_t index, float out[3]);
// 0 for a code outside 1 to 14, a missing HXC channel and a proxy property other than 1.
float ParticlePropertyValue(const ParticleFile* handle, std::int32_t index, std::int32_t code);
// The reason of the last failed read or write; empty when there was none.
const std::string& ParticleFileError(const ParticleFile* handle);

}  // namespace hyxel
