// Writing the particle proxy and HXC frames that tests build in code.

#include "tests/support/particle_fixtures.h"

#include <zlib.h>

#include <stdexcept>

#include "formats/particles/channel_type.h"
#include "tests/support/temp_dir.h"
#include "utilities/binary_writer.h"

namespace hyxel::testing {

// Builds particle inputs for tests: BIN frames are written to disk by the library, while proxy and
// HXC files are laid out by hand as byte vectors. MakeBinParticle derives each field from the id
// plus an offset, so expected values can be recomputed. HxcFileBytes compresses its channels
// through Deflate before it writes anything, because each descriptor states the size of its block.
// Optional overrides let the stored counts, lengths and blocks disagree with the data.
BinParticle MakeBinParticle(std::int64_t id) {
  const float f = static_cast<float>(id);
  BinParticle p;
  for (int k = 0; k < 3; ++k) {
    p.position[k] = f + 0.1f * static_cast<float>(k);
    p.velocity[k] = f + 1.0f + static_cast<float>(k);
    p.force[k] = f + 2.0f + static_cast<float>(k);
    p.vorticity[k] = f + 3.0f + static_cast<float>(k);
    p.normal[k] = f + 4.0f + static_cast<float>(k);
    p.texture[k] = f + 5.0f + static_cast<float>(k);
  }
  p.neighbors = static_cast<std::int32_t>(id) + 6;
  // Only the low 16 bits are kept, so id 65529 gives 0.
  p.infobit = static_cast<std::uint16_t>(id + 7);
  p.age = f + 8.0f;
  p.isolation = f + 9.0f;
  p.viscosity = f + 10.0f;
  p.density = f + 11.0f;
  p.pressure = f + 12.0f;
  p.mass = f + 13.0f;
  p.temperature = f + 14.0f;
  p.id = id;
  return p;
}

void WriteBinFrame(const std::string& path, std::int16_t version,
                   const std::vector<BinParticle>& particles) {
  auto record = OpenBinParticleFile(path, true);
  if (record == nullptr) throw std::runtime_error("cannot open " + path);
  record->name = "splash";
  record->version = version;
  record->frame = 7;
  record->fps = 25;
  record->particleCount = static_cast<std::int32_t>(particles.size());
  record->particles = particles;
  if (WriteBinParticleFile(record.get()) != 1) throw std::runtime_error(record->error);
}

Bytes ProxyFileBytes(float version, const std::vector<ProxyParticle>& particles,
                     std::optional<std::int32_t> count) {
  Bytes bytes;
  BinaryWriter w(bytes);
  w.Write(version);
  w.Write(count.value_or(static_cast<std::int32_t>(particles.size())));
  for (const ProxyParticle& p : particles) {
    // Ids take 64 bits from version 3 on and 32 bits before, where a larger id loses its high
    // bits.
    if (version >= 3.0f) {
      w.Write(p.id);
    } else {
      w.Write(static_cast<std::int32_t>(p.id));
    }
    w.Write(p.position);
    w.Write(p.velocity);
  }
  w.Flush();
  return bytes;
}

Bytes Deflate(const Bytes& data) {
  // compress needs room for the worst case, and sets size to the bytes it really wrote; the resize
  // below cuts the rest off.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  out.resize(size);
  return out;
}

Bytes HxcFileBytes(std::uint32_t version, std::int32_t particleCount,
                   const std::vector<HxcFixtureChannel>& channels) {
  std::vector<Bytes> blocks;
  // A given block replaces the compressed one, and its own size goes into the descriptor.
  for (const auto& c : channels) blocks.push_back(c.block.value_or(Deflate(c.values)));
  Bytes bytes;
  BinaryWriter w(bytes);
  w.Write(std::uint32_t{0x70FABADA});
  w.Write(version);
  w.Write(particleCount);
  w.Write(static_cast<std::uint32_t>(channels.size()));
  const float vector1[3] = {1.0f, 2.0f, 3.0f};
  const float vector2[3] = {4.0f, 5.0f, 6.0f};
  w.Write(vector1);
  w.Write(vector2);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const auto& c = channels[i];
    // The length counts the terminator, so "id" stores 3. An override changes only this number;
    // the name bytes stay the same.
    w.Write(c.nameLength.value_or(static_cast<std::uint32_t>(c.name.size() + 1)));
    w.WriteBytes(c.name.c_str(), c.name.size() + 1);
    w.Write(c.type);
    w.Write(std::uint64_t{0});  // reserved size
    w.Write(static_cast<std::uint64_t>(blocks[i].size()));
    // An unknown type reports 0; using 1 for both numbers keeps the division below valid.
    const std::uint32_t size = ChannelTypeSize(c.type) == 0 ? 1 : ChannelTypeSize(c.type);
    const std::uint32_t components =
        ChannelTypeComponents(c.type) == 0 ? 1 : ChannelTypeComponents(c.type);
    // Zeros fill the room of three whole elements and two single components. An unknown type takes
    // 3 + 2 = 5 bytes, and a 12-byte type with 3 components takes 36 + 8 = 44.
    w.WriteZeros(3 * size + 2 * (size / components));
  }
  for (const Bytes& block : blocks) w.WriteBytes(block.data(), block.size());
  w.Flush();
  return bytes;
}

}  // namespace hyxel::testing
