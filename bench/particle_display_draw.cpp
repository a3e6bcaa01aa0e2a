// Drawing a 1,000,000-particle frame as points coloured by speed through the importer's
// draw call in the reference host, against reading that frame with the format reader.
//
//   bench_particle_display_draw
// BM_DrawColouredPoints should cost at most twice BM_ReadFrame: the frame is in the cache
// already, so the draw is the colouring and the recorded points.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bin_particle_frames.h"
#include "bench/importer_document.h"
#include "bench/read_particle_frame.h"
#include "host/drawing.h"
#include "host/view.h"

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 1'000'000;

void BM_ReadFrame(benchmark::State& state) {
  const std::string& path = bench::ParticleFrames(kParticles, 2);
  for (auto _ : state) {
    if (!bench::ReadWholeParticleFrame(path)) {
      return state.SkipWithError("the frame did not read");
    }
  }
}

void BM_DrawColouredPoints(benchmark::State& state) {
  bench::ImporterDocument scene(bench::ParticleFrames(kParticles, 2), [](host::Container& bc) {
    bc.SetInt32(1048, 1);  // points
    bc.SetInt32(1051, 1);  // coloured by speed
  });
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  scene.EvaluateAt(0);
  host::View& view = scene.doc->view();
  for (auto _ : state) {
    view.ClearRecording();
    host::DrawDocument(*scene.doc, view);
    if (view.recording().points.size() != static_cast<std::size_t>(kParticles)) {
      state.SkipWithError("not every particle was drawn");
      return;
    }
  }
}

BENCHMARK(BM_ReadFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawColouredPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
