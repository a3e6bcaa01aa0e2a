// Reading a 1,000,000-particle HXC frame with "position", "velocity" and "id" channels,
// against inflating the same three blocks with zlib alone, from memory into fresh buffers.
//
//   bench_particle_hxc_read
// Compare BM_ReadHxcFrame with BM_InflateBlocks.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_file.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

constexpr std::size_t kParticles = 1'000'000;

struct Frame {
  std::string path;
  std::vector<testing::Bytes> blocks;  // the compressed blocks, in file order
  std::vector<std::size_t> sizes;      // their inflated sizes
};

// A splash-like frame: smooth positions and velocities, ascending ids.
const Frame& TheFrame() {
  static const Frame frame = [] {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> position(3 * kParticles), velocity(3 * kParticles);
    std::vector<std::uint64_t> id(kParticles);
    for (std::size_t i = 0; i < kParticles; ++i) {
      const float t = static_cast<float>(i) / kParticles;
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
    const std::vector<testing::HxcFixtureChannel> channels = {
        testing::Channel("position", CHANNEL_FLOAT3, bytes(position)),
        testing::Channel("velocity", CHANNEL_FLOAT3, bytes(velocity)),
        testing::Channel("id", CHANNEL_UINT64, bytes(id))};
    Frame f;
    f.path = (std::filesystem::temp_directory_path() / "hyxel-bench-splash.hxc").string();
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

void BM_InflateBlocks(benchmark::State& state) {
  const Frame& frame = TheFrame();
  for (auto _ : state) {
    for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
      auto out = std::make_unique_for_overwrite<unsigned char[]>(frame.sizes[i]);
      z_stream stream{};
      inflateInit(&stream);
      stream.next_in = const_cast<Bytef*>(frame.blocks[i].data());
      stream.avail_in = static_cast<uInt>(frame.blocks[i].size());
      stream.next_out = out.get();
      stream.avail_out = static_cast<uInt>(frame.sizes[i]);
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
      inflateEnd(&stream);
      benchmark::DoNotOptimize(out.get());
    }
  }
}

void BM_ReadHxcFrame(benchmark::State& state) {
  const Frame& frame = TheFrame();
  for (auto _ : state) {
    auto record = OpenHxcParticleFile(frame.path, false);
    if (ReadHxcParticleFrame(record.get(), 100.0f) != 1) {
      state.SkipWithError(record->error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record->channels.data());
    FreeHxcParticleFile(std::move(record));
  }
}

BENCHMARK(BM_InflateBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHxcFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
