// `hyxel import` playing 8 frames of 100,000 and of 1,000,000 particles, with identity
// matching off and on, run as a user runs it: the whole process, with the importer's
// transfer and the command's own count and bounds of each frame. BM_CatFrames is the
// reference the whole process is held against: `cat` of the same 8 files.
//
//   bench_import_command
// BM_ImportCommand/M/N: identity matching M off or on, N particles a frame (nearly all of them
// past the default life span: with matching, each frame takes the full matching path);
// BM_ImportLivingParticles/M/N the same with particles that live on. Pin it to one
// core (taskset -c K) to measure what one core plays. HYXEL_BENCH_TOOL names another hyxel to
// measure instead (a build of an older commit, for before/after pairs; give both the same
// HYXEL_PLUGIN_LIBRARY).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bin_particle_frames.h"
#include "bench/child_process.h"

namespace hyxel {
namespace {

constexpr std::int32_t kFrames = 8;

// Plays the 8 frames of `first` on in each iteration.
void PlayThroughImport(benchmark::State& state, const std::string& first) {
  std::vector<std::string> command = {bench::ToolUnderTest(), "import", first};
  if (state.range(0) != 0) {
    command.insert(command.end(), {"--set", "PI_MATCH_IDS=1"});
  }
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!bench::RunChild(command).ok) {
      state.SkipWithError("hyxel import failed");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Frames played a second of the whole process, start-up included.
  state.counters["fps"] = kFrames * static_cast<double>(state.iterations()) / seconds;
}
void BM_ImportCommand(benchmark::State& state) {
  PlayThroughImport(state, bench::ParticleFrames(state.range(1), kFrames));
}
BENCHMARK(BM_ImportCommand)
    ->ArgsProduct({{0, 1}, {100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frames with every particle younger than the life span: with matching, each
// particle lives on to the next frame and keeps its host particle.
void BM_ImportLivingParticles(benchmark::State& state) {
  PlayThroughImport(state,
                    bench::ParticleFrames(state.range(1), kFrames, bench::FrameAges::kLiving));
}
BENCHMARK(BM_ImportLivingParticles)
    ->ArgsProduct({{0, 1}, {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CatFrames(benchmark::State& state) {
  const std::filesystem::path first = bench::ParticleFrames(state.range(0), kFrames);
  std::vector<std::string> command = {"/bin/cat"};
  for (const auto& entry : std::filesystem::directory_iterator(first.parent_path())) {
    command.push_back(entry.path().string());
  }
  for (auto _ : state) {
    if (!bench::RunChild(command).ok) {
      state.SkipWithError("cat failed");
      return;
    }
  }
}
BENCHMARK(BM_CatFrames)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
