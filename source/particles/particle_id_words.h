#pragma once
// Particle ids in the host: the host's "id" data channel holds 32 bits, so a 64-bit file id
// is carried as two words. "id" keeps the low 32 bits (what every reader of that channel has
// always seen); "id_high" keeps the number of 2^32 steps from that low word, read as a signed
// number, to the whole id. That is 0 for every id that fits 32 signed bits, so a particle
// without an "id_high" value (older documents, other emitters) reads back as before.

#include <cstdint>
#include <string_view>

namespace hyxel {

// The second id channel, added to a particle system at the first id that needs it.
inline constexpr std::string_view kIdHighChannel = "id_high";

// What goes into "id_high" for `id`: 0 when the id fits the 32-bit "id" channel.
constexpr std::int32_t IdHighWord(std::int64_t id) {
  const auto low = static_cast<std::int64_t>(static_cast<std::int32_t>(id));
  // In unsigned arithmetic, so that the ids at the ends of the range do not overflow.
  const auto steps =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(low));
  return static_cast<std::int32_t>(steps >> 32);
}

// The whole id from the "id" and "id_high" values.
constexpr std::int64_t IdFromWords(std::int32_t low, std::int32_t high) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(std::int64_t{low}) +
                                   (static_cast<std::uint64_t>(std::int64_t{high}) << 32));
}

}  // namespace hyxel
