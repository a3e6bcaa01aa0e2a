// `hyxel stats --sequence` against `hyxel check --sequence` over the same 100 frames of
// 100,000 particles with the same threads, for HXC frames ("position", "velocity", "id") and
// version-12 particle BIN frames: the programs themselves, run as a user runs them.
//
//   bench_sequence_stats --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Compare BM_Stats/<format>/<jobs> with BM_Check/<format>/<jobs> (format 0: HXC, 1: BIN).
// HYXEL_BENCH_TOOL names another build's program to run instead, for before/after pairs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/splash_hxc_frame.h"
#include "formats/particles/particle_file.h"
#include "sequences/frame_statistics.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

constexpr int kFrames = 100;
constexpr std::size_t kParticles = 100'000;

const testing::TempDir& Folder() {
  static const testing::TempDir dir;
  return dir;
}

// The first frame of each sequence, written once per process.
const std::string& HxcFirstFrame() {
  static const std::string first = [] {
    const testing::Bytes bytes = testing::HxcFileBytes(3, static_cast<std::int32_t>(kParticles),
                                                       bench::SplashChannels(kParticles, 5));
    for (int f = 0; f < kFrames; ++f) {
      testing::WriteFileBytes(Folder().File("splash_" + std::to_string(1000 + f) + ".hxc"), bytes);
    }
    return Folder().File("splash_1000.hxc");
  }();
  return first;
}

const std::string& BinFirstFrame() {
  static const std::string first = [] {
    std::vector<BinParticle> particles;
    particles.reserve(kParticles);
    for (std::size_t id = 0; id < kParticles; ++id) {
      particles.push_back(testing::MakeBinParticle(static_cast<std::int64_t>(id)));
    }
    for (int f = 0; f < kFrames; ++f) {
      testing::WriteBinFrame(Folder().File("drop_" + std::to_string(1000 + f) + ".bin"), 12,
                             particles);
    }
    return Folder().File("drop_1000.bin");
  }();
  return first;
}

void Run(benchmark::State& state, const std::string& command) {
  const std::string& first = state.range(0) == 0 ? HxcFirstFrame() : BinFirstFrame();
  const char* other = std::getenv("HYXEL_BENCH_TOOL");
  const std::string line = std::string(other != nullptr ? other : HYXEL_TOOL) + " " + command +
                           " --sequence --jobs " + std::to_string(state.range(1)) + " " + first +
                           " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError(("failed: " + line).c_str());
      return;
    }
  }
  state.counters["frames"] = kFrames;
}

void BM_Check(benchmark::State& state) {
  Run(state, "check");
}
void BM_Stats(benchmark::State& state) {
  Run(state, "stats --json");
}
// One frame's read alone, its statistics alone over the frame already read, and both as
// `stats` takes them: what `stats` adds to what `check` does.
void BM_ReadFrame(benchmark::State& state) {
  const std::string& first = state.range(0) == 0 ? HxcFirstFrame() : BinFirstFrame();
  const std::int32_t type = state.range(0) == 0 ? SEQ_PARTICLE_HXC : SEQ_PARTICLE_BIN;
  for (auto _ : state) {
    auto frame = OpenParticleFile(first, false, type);
    if (frame == nullptr || ReadParticleFrame(frame.get(), 100.0f) != 1) {
      state.SkipWithError("the frame does not read");
      return;
    }
    benchmark::DoNotOptimize(frame->LoadedCount());
  }
}
BENCHMARK(BM_ReadFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameStatistics(benchmark::State& state) {
  const std::string& first = state.range(0) == 0 ? HxcFirstFrame() : BinFirstFrame();
  auto frame =
      OpenParticleFile(first, false, state.range(0) == 0 ? SEQ_PARTICLE_HXC : SEQ_PARTICLE_BIN);
  if (frame == nullptr || ReadParticleFrame(frame.get(), 100.0f) != 1) {
    state.SkipWithError("the frame does not read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ParticleFrameStatistics(*frame).count);
}
BENCHMARK(BM_FrameStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The read and the statistics together, as `stats` does them (BIN records are taken while
// the read decodes them).
void BM_ReadFrameStatistics(benchmark::State& state) {
  const std::string& first = state.range(0) == 0 ? HxcFirstFrame() : BinFirstFrame();
  const std::int32_t type = state.range(0) == 0 ? SEQ_PARTICLE_HXC : SEQ_PARTICLE_BIN;
  for (auto _ : state) {
    std::string error;
    const auto statistics = ReadFrameStatistics(first, type, error);
    if (!statistics) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(statistics->count);
  }
}
BENCHMARK(BM_ReadFrameStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Check)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stats)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
