// `hyxel import` playing 8 frames of 100,000 particles, run as a user runs it: the whole
// process, with the importer's transfer and the command's own count and bounds of each frame.
//
//   bench_import_command
// HYXEL_BENCH_TOOL names another hyxel to measure instead (a build of an older commit, for
// before/after pairs; give both the same HYXEL_PLUGIN_LIBRARY).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bin_particle_frames.h"
#include "bench/child_process.h"

namespace hyxel {
namespace {

void BM_ImportCommand(benchmark::State& state) {
  const std::string& first = bench::ParticleFrames(state.range(0), 8);
  const std::string tool = bench::ToolUnderTest();
  for (auto _ : state) {
    if (!bench::RunChild({tool, "import", first}).ok) {
      state.SkipWithError("hyxel import failed");
      return;
    }
  }
  state.counters["frames"] = 8;
}
BENCHMARK(BM_ImportCommand)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
