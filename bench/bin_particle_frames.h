#pragma once
// Version-12 particle BIN frames shared by the benchmarks, each written once per process to
// the temporary folder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/particle_fixtures.h"

namespace hyxel::bench {

// One frame of 1,000,000 particles with ids 0 to 999,999, as a simulator writes them.
inline const std::string& SplashBinFrame() {
  static const std::string path = [] {
    constexpr std::int64_t kParticles = 1'000'000;
    const auto file = std::filesystem::temp_directory_path() / "hyxel-bench-splash.bin";
    std::vector<BinParticle> particles;
    particles.reserve(kParticles);
    for (std::int64_t id = 0; id < kParticles; ++id) {
      particles.push_back(testing::MakeBinParticle(id));
    }
    testing::WriteBinFrame(file.string(), 12, particles);
    return file.string();
  }();
  return path;
}

// How old the particles of ParticleFrames are: as MakeBinParticle makes them (id + 8 s, so
// that nearly all are past the importer's default life span of 1000 s), or all younger.
enum class FrameAges { kFixture, kLiving };

// Frames 0 to `frames` - 1 (drops_00000.bin, ...) of `count` particles with ids 1 to `count`
// and speeds spread over 0 to 10, the same in every frame; answers frame 0's path. With
// FrameAges::kLiving every age is below 1000 s (id modulo 1000, halved).
inline const std::string& ParticleFrames(std::int64_t count, std::int32_t frames,
                                         FrameAges ages = FrameAges::kFixture) {
  static std::map<std::tuple<std::int64_t, std::int32_t, FrameAges>, std::string> written;
  std::string& path = written[{count, frames, ages}];
  if (!path.empty()) return path;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("hyxel-bench-drops-" + std::to_string(count) + "x" + std::to_string(frames) +
                    (ages == FrameAges::kLiving ? "-living" : ""));
  std::filesystem::create_directories(dir);
  std::vector<BinParticle> particles(static_cast<std::size_t>(count));
  for (std::int64_t id = 1; id <= count; ++id) {
    BinParticle& p = particles[static_cast<std::size_t>(id - 1)];
    p = testing::MakeBinParticle(id);
    p.velocity[0] = static_cast<float>(id % 1000) * 0.01f;
    if (ages == FrameAges::kLiving) p.age = static_cast<float>(id % 1000) * 0.5f;
  }
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "drops_%05d.bin", frame);
    testing::WriteBinFrame((dir / name).string(), 12, particles);
  }
  path = (dir / "drops_00000.bin").string();
  return path;
}

}  // namespace hyxel::bench
