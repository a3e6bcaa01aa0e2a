// Playing 200 host frames forward through a Core Frames cache with N = 5, against loading
// the frames the cache ends up holding one by one through the mesh handle.
//
//   bench_frame_cache_scrub
// BM_ScrubCoreFrames counts the frame files it loads (loads, framesPerWindow: a window of
// 11 frames is loaded once every 11 host frames). Compare its time with
// BM_LoadWindowsDirectly, which loads the same frames through the mesh handle and holds
// each group of 11 until the next, as the cache does, and with BM_LoadFramesDirectly,
// which frees each frame before loading the next (so its memory stays in the CPU caches).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "sequences/frame_cache.h"
#include "tests/support/mesh_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int32_t kHostFrames = 200;
constexpr std::int32_t kCoreFrames = 5;
constexpr std::int32_t kWindow = 2 * kCoreFrames + 1;
// The last window starts at host frame 198 and reaches frame 208.
constexpr std::int32_t kFrameFiles = (kHostFrames + kWindow - 1) / kWindow * kWindow;

// Frames 0 .. kFrameFiles - 1 of a 20,000-triangle mesh, written once per process; the
// frame files are links to one file, so the folder stays small.
const FrameSequence& Sequence() {
  static const FrameSequence sequence = [] {
    const auto folder = std::filesystem::temp_directory_path() / "hyxel-bench-scrub";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    FrameSequence s;
    s.type = SEQ_MESH_BIN;
    s.folder = folder.string() + "/";
    s.prefix = "wave_";
    s.frameDigits = 4;
    const std::string first = *BuildFrameFileName(s, 0);
    testing::WriteMeshBinFixture(first, {10'000, 20'000, 3, true});
    for (std::int32_t f = 1; f < kFrameFiles; ++f) {
      std::filesystem::create_hard_link(first, *BuildFrameFileName(s, f));
    }
    SetSequenceFromFile(s, first);
    s.cacheMode = CACHE_CORE_FRAMES;
    s.coreFrames = kCoreFrames;
    return s;
  }();
  return sequence;
}

void BM_ScrubCoreFrames(benchmark::State& state) {
  const FrameSequence& sequence = Sequence();
  std::int64_t loads = 0;
  for (auto _ : state) {
    FrameCache cache;
    InitFrameCache(cache, sequence);
    for (std::int32_t t = 0; t < kHostFrames; ++t) {
      const CachedFrame* frame = GetFrameAtTime(cache, sequence, t);
      if (frame == nullptr) {
        state.SkipWithError("a frame did not load");
        return;
      }
      benchmark::DoNotOptimize(frame->mesh());
    }
    loads = cache.loadCount;
    FreeFrameCache(cache);
  }
  state.counters["loads"] = static_cast<double>(loads);
  state.counters["framesPerWindow"] =
      static_cast<double>(kHostFrames) / static_cast<double>((loads + kWindow - 1) / kWindow);
}

std::unique_ptr<MeshHandle> LoadFrame(const FrameSequence& sequence, std::int32_t frame) {
  auto handle = OpenMeshFile(*BuildFrameFileName(sequence, frame), false, SEQ_MESH_BIN);
  ReadMeshFrame(handle.get(), sequence.loadPercent);
  CloseMeshFile(handle.get());
  benchmark::DoNotOptimize(handle.get());
  return handle;
}

void BM_LoadWindowsDirectly(benchmark::State& state) {
  const FrameSequence& sequence = Sequence();
  for (auto _ : state) {
    std::vector<std::unique_ptr<MeshHandle>> held(kWindow);
    for (std::int32_t f = 0; f < kFrameFiles; ++f) {
      auto& slot = held[static_cast<std::size_t>(f % kWindow)];
      FreeMesh(std::move(slot));
      slot = LoadFrame(sequence, f);
    }
    for (auto& slot : held) FreeMesh(std::move(slot));
  }
  state.counters["loads"] = kFrameFiles;
}

void BM_LoadFramesDirectly(benchmark::State& state) {
  const FrameSequence& sequence = Sequence();
  for (auto _ : state) {
    for (std::int32_t f = 0; f < kFrameFiles; ++f) FreeMesh(LoadFrame(sequence, f));
  }
  state.counters["loads"] = kFrameFiles;
}

BENCHMARK(BM_ScrubCoreFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindowsDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFramesDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
