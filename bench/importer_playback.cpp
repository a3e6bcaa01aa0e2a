// Playing 100 frames of 100,000 particles through the particle importer in the reference
// host, against just reading the same frames with the format readers.
//
//   bench_importer_playback
// Compare BM_PlayThroughImporter (identity matching off and on) with BM_ReadFrames: each
// iteration goes through all 100 frames.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/importer_document.h"
#include "bench/read_particle_frame.h"
#include "host/particle_system.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int32_t kFrames = 100;
constexpr std::int64_t kParticles = 100'000;

std::string FrameName(const std::filesystem::path& folder, std::int32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "splash_%05d.bin", frame);
  return (folder / name).string();
}

// The sequence is written once per process, in the temporary folder.
const std::filesystem::path& SequenceFolder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "hyxel-bench-importer";
    std::filesystem::create_directories(dir);
    std::vector<BinParticle> particles(static_cast<std::size_t>(kParticles));
    for (std::int32_t frame = 0; frame < kFrames; ++frame) {
      for (std::int64_t id = 1; id <= kParticles; ++id) {
        BinParticle& p = particles[static_cast<std::size_t>(id - 1)];
        p = testing::MakeBinParticle(id);
        p.position[1] += 0.01f * static_cast<float>(frame);
        p.age = 0.04f * static_cast<float>(frame);  // well inside the default life span
      }
      testing::WriteBinFrame(FrameName(dir, frame), 12, particles);
    }
    return dir;
  }();
  return folder;
}

void BM_ReadFrames(benchmark::State& state) {
  const std::filesystem::path& folder = SequenceFolder();
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < kFrames; ++frame) {
      if (!bench::ReadWholeParticleFrame(FrameName(folder, frame))) {
        return state.SkipWithError("a frame did not read");
      }
    }
  }
}

void BM_PlayThroughImporter(benchmark::State& state) {
  const std::filesystem::path& folder = SequenceFolder();
  bench::ImporterDocument scene(FrameName(folder, 0), [&](host::Container& bc) {
    bc.SetBool(1057, state.range(0) != 0);  // identity matching
  });
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  host::ParticleSystem* system = scene.doc->particleSystem();
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < kFrames; ++frame) scene.EvaluateAt(frame);
    if (system->AllocatedCount() != kParticles) {
      state.SkipWithError(
          ("the system holds " + std::to_string(system->AllocatedCount()) + " particles").c_str());
      return;
    }
  }
}

// Reads all 100 frames, then plays them, in each iteration: machine load that comes and goes
// then weighs on both alike. Counters: the read and the play time of an iteration (ms), and
// their ratio.
void BM_PlayAgainstRead(benchmark::State& state) {
  const std::filesystem::path& folder = SequenceFolder();
  bench::ImporterDocument scene(FrameName(folder, 0), [&](host::Container& bc) {
    bc.SetBool(1057, state.range(0) != 0);  // identity matching
  });
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  double read = 0.0;
  double play = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t frame = 0; frame < kFrames; ++frame) {
      if (!bench::ReadWholeParticleFrame(FrameName(folder, frame))) {
        return state.SkipWithError("a frame did not read");
      }
    }
    const auto read_end = std::chrono::steady_clock::now();
    for (std::int32_t frame = 0; frame < kFrames; ++frame) scene.EvaluateAt(frame);
    const auto play_end = std::chrono::steady_clock::now();
    read += std::chrono::duration<double, std::milli>(read_end - start).count();
    play += std::chrono::duration<double, std::milli>(play_end - read_end).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read / n;
  state.counters["play_ms"] = play / n;
  state.counters["ratio"] = play / read;
}

BENCHMARK(BM_ReadFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayAgainstRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayThroughImporter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
