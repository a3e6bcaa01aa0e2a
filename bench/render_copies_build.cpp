// Building the render copies of the particle importer (one sphere and an instance per
// further particle, coloured through the particle material) for 10,000 and 100,000
// particles in the reference host.
//
//   bench_render_copies_build
// The build should grow linearly: 100,000 copies at most 12 times the cost of 10,000.

#include <benchmark/benchmark.h>

#include "bench/bin_particle_frames.h"
#include "bench/importer_document.h"
#include "host/render.h"

namespace hyxel {
namespace {

void BM_BuildRenderCopies(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  bench::ImporterDocument scene(bench::ParticleFrames(count, 2),
                                [](host::Container& bc) { bc.SetInt32(1051, 1); });  // by speed
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  host::Node* op = scene.op;
  HxButtonMessage button{1070};  // the particle material
  scene.host.SendMessage(op, HX_MSG_BUTTON, &button);
  host::NotifyRender(scene.host, *scene.doc, true);
  scene.EvaluateAt(0);  // the transfer; every evaluation during the render builds the copies again
  for (auto _ : state) {
    scene.doc->Execute();
    if (static_cast<std::int64_t>(op->Children().size()) != count) {
      state.SkipWithError("not every particle has a copy");
      return;
    }
  }
  host::NotifyRender(scene.host, *scene.doc, false);
}

BENCHMARK(BM_BuildRenderCopies)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
