// Playing 100 frames of 100,000 particles, and 8 frames of 1,000,000, through the particle
// importer in the reference host, against just reading the same frames with the format
// readers.
//
//   bench_importer_playback
// Compare BM_PlayThroughImporter/M/N (identity matching M off or on, N particles a frame)
// with BM_ReadFrames/N: each iteration goes through all the frames. BM_PlayComingAndGoing/M/N
// plays frames that each lose 1% of their particles and gain as many new ones.
// BM_PlayAgainstRead/M/N does both in turn in each iteration; its counter fps is the frames played
// a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/importer_document.h"
#include "bench/read_particle_frame.h"
#include "host/particle_system.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

// 100 frames of 100,000 particles, or 8 frames of a million: a sequence whose frames no
// longer stay in the processor's cache.
std::int32_t FrameCount(std::int64_t particles) {
  return particles >= 1'000'000 ? 8 : 100;
}

std::string FrameName(const std::filesystem::path& folder, std::int32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "splash_%05d.bin", frame);
  return (folder / name).string();
}

// Which particles a frame holds: the same ids in every frame, or, as an emitter gives them,
// each frame after the first without 1% of the ids of the one before (spread over the frame)
// and with as many new ids after the last.
enum class Ids { kSteady, kComingAndGoing };

// The ids of `frame`: 1 .. count, or with ids coming and going those of 1 .. count whose
// last two digits are at least `frame`, then count + 1 .. count + frame x count / 100.
std::vector<std::int64_t> FrameIds(std::int64_t count, std::int32_t frame, Ids ids) {
  std::vector<std::int64_t> out;
  out.reserve(static_cast<std::size_t>(count));
  const bool churn = ids == Ids::kComingAndGoing;
  for (std::int64_t id = 1; id <= count; ++id) {
    if (!churn || id % 100 >= frame) out.push_back(id);
  }
  for (std::int64_t id = count + 1; churn && id <= count + frame * count / 100; ++id) {
    out.push_back(id);
  }
  return out;
}

// Each sequence is written once per process, in the temporary folder.
const std::filesystem::path& SequenceFolder(std::int64_t count, Ids ids = Ids::kSteady) {
  static std::map<std::pair<std::int64_t, Ids>, std::filesystem::path> folders;
  std::filesystem::path& folder = folders[{count, ids}];
  if (folder.empty()) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hyxel-bench-importer-" + std::to_string(count) +
                      (ids == Ids::kComingAndGoing ? "-coming-and-going" : ""));
    std::filesystem::create_directories(dir);
    std::vector<BinParticle> particles;
    for (std::int32_t frame = 0; frame < FrameCount(count); ++frame) {
      particles.clear();
      for (const std::int64_t id : FrameIds(count, frame, ids)) {
        BinParticle p = testing::MakeBinParticle(id);
        p.position[1] += 0.01f * static_cast<float>(frame);
        p.age = 0.04f * static_cast<float>(frame);  // well inside the default life span
        particles.push_back(p);
      }
      testing::WriteBinFrame(FrameName(dir, frame), 12, particles);
    }
    folder = dir;
  }
  return folder;
}

void BM_ReadFrames(benchmark::State& state) {
  const std::filesystem::path& folder = SequenceFolder(state.range(0));
  const std::int32_t frameCount = FrameCount(state.range(0));
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < frameCount; ++frame) {
      if (!bench::ReadWholeParticleFrame(FrameName(folder, frame))) {
        return state.SkipWithError("a frame did not read");
      }
    }
  }
}

// Plays the frames of ids `ids` through the importer in each iteration.
void PlayThroughImporter(benchmark::State& state, Ids ids) {
  const std::int64_t particleCount = state.range(1);
  const std::filesystem::path& folder = SequenceFolder(particleCount, ids);
  const std::int32_t frameCount = FrameCount(particleCount);
  bench::ImporterDocument scene(FrameName(folder, 0), [&](host::Container& bc) {
    bc.SetBool(1057, state.range(0) != 0);  // identity matching
  });
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  host::ParticleSystem* system = scene.doc->particleSystem();
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < frameCount; ++frame) scene.EvaluateAt(frame);
    if (system->AllocatedCount() != particleCount) {
      state.SkipWithError(
          ("the system holds " + std::to_string(system->AllocatedCount()) + " particles").c_str());
      return;
    }
  }
}

void BM_PlayThroughImporter(benchmark::State& state) {
  PlayThroughImporter(state, Ids::kSteady);
}

// Every frame gains and loses particles, so that matching takes its full path each frame.
void BM_PlayComingAndGoing(benchmark::State& state) {
  PlayThroughImporter(state, Ids::kComingAndGoing);
}

// Reads all 100 frames, then plays them, in each iteration: machine load that comes and goes
// then weighs on both alike. Counters: the read and the play time of an iteration (ms), and
// their ratio.
void BM_PlayAgainstRead(benchmark::State& state) {
  const std::int64_t particleCount = state.range(1);
  const std::filesystem::path& folder = SequenceFolder(particleCount);
  const std::int32_t frameCount = FrameCount(particleCount);
  bench::ImporterDocument scene(FrameName(folder, 0), [&](host::Container& bc) {
    bc.SetBool(1057, state.range(0) != 0);  // identity matching
  });
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  host::ParticleSystem* system = scene.doc->particleSystem();
  double read = 0.0;
  double play = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t frame = 0; frame < frameCount; ++frame) {
      if (!bench::ReadWholeParticleFrame(FrameName(folder, frame))) {
        return state.SkipWithError("a frame did not read");
      }
    }
    const auto read_end = std::chrono::steady_clock::now();
    for (std::int32_t frame = 0; frame < frameCount; ++frame) scene.EvaluateAt(frame);
    const auto play_end = std::chrono::steady_clock::now();
    if (system->AllocatedCount() != particleCount) return state.SkipWithError("frames missing");
    read += std::chrono::duration<double, std::milli>(read_end - start).count();
    play += std::chrono::duration<double, std::milli>(play_end - read_end).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read / n;
  state.counters["play_ms"] = play / n;
  state.counters["ratio"] = play / read;
  state.counters["fps"] = 1000.0 * frameCount * n / play;
}

BENCHMARK(BM_ReadFrames)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayAgainstRead)
    ->ArgsProduct({{0, 1}, {100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayThroughImporter)
    ->ArgsProduct({{0, 1}, {100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayComingAndGoing)->ArgsProduct({{0, 1}, {1'000'000}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
