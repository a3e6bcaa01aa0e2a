#pragma once
// A splash-like HXC frame shared by the HXC benchmarks: smooth positions and velocities
// with a little noise, ascending uint64 ids, written once per process to a temporary folder.

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "formats/particles/channel_type.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel::bench {

struct SplashHxcFrame {
  std::string path;
  std::vector<testing::Bytes> blocks;  // the compressed blocks, in file order
  std::vector<std::size_t> sizes;      // their inflated sizes
};

// The channels "position", "velocity" (float3) and "id" (uint64) of `particles` particles.
inline std::vector<testing::HxcFixtureChannel> SplashChannels(std::size_t particles,
                                                              unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> position(3 * particles), velocity(3 * particles);
  std::vector<std::uint64_t> id(particles);
  for (std::size_t i = 0; i < particles; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(particles);
    position[3 * i] = std::cos(40.0f * t) * t + noise(random);
    position[3 * i + 1] = 0.5f * t + noise(random);
    position[3 * i + 2] = std::sin(40.0f * t) * t + noise(random);
    velocity[3 * i] = -std::sin(40.0f * t) + noise(random);
    velocity[3 * i + 1] = -1.0f + noise(random);
    velocity[3 * i + 2] = std::cos(40.0f * t) + noise(random);
    id[i] = i + 1;
  }
  auto bytes = [](const auto& values) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(values.data());
    return testing::Bytes(data, data + values.size() * sizeof(values[0]));
  };
  return {testing::Channel("position", CHANNEL_FLOAT3, bytes(position)),
          testing::Channel("velocity", CHANNEL_FLOAT3, bytes(velocity)),
          testing::Channel("id", CHANNEL_UINT64, bytes(id))};
}

// The 1,000,000-particle frame.
inline const SplashHxcFrame& SplashFrame() {
  static const testing::TempDir dir;
  static const SplashHxcFrame frame = [] {
    constexpr std::size_t kParticles = 1'000'000;
    const auto channels = SplashChannels(kParticles, 11);
    SplashHxcFrame f;
    f.path = dir.File("splash.hxc");
    testing::WriteFileBytes(
        f.path, testing::HxcFileBytes(3, static_cast<std::int32_t>(kParticles), channels));
    for (const auto& c : channels) {
      f.blocks.push_back(testing::Deflate(c.values));
      f.sizes.push_back(c.values.size());
    }
    return f;
  }();
  return frame;
}

}  // namespace hyxel::bench
