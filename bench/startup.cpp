// How long `hyxel` takes to start and end: `hyxel --version` and `hyxel info` of a small
// frame against a one-line C++ program built beside it, each a whole process as a shell
// loop over frame files runs it.
//
//   bench_startup [--benchmark_repetitions=10]
// Compare BM_HyxelVersion and BM_HyxelInfo with BM_OneLineProgram. HYXEL_BENCH_TOOL names
// another hyxel to measure instead (a build of an older commit, for before/after pairs).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/child_process.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

// A frame of 100 particles, written once per process.
const std::string& SmallFrame() {
  static const testing::TempDir dir;
  static const std::string path = [] {
    std::vector<BinParticle> particles;
    for (std::int64_t id = 0; id < 100; ++id) particles.push_back(testing::MakeBinParticle(id));
    testing::WriteBinFrame(dir.File("small_00001.bin"), 12, particles);
    return dir.File("small_00001.bin");
  }();
  return path;
}

void RunProcess(benchmark::State& state, const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    if (!bench::RunChild(arguments).ok) {
      state.SkipWithError("the program failed");
      return;
    }
  }
}

void BM_OneLineProgram(benchmark::State& state) {
  RunProcess(state, {HYXEL_ONE_LINE_PROGRAM});
}
BENCHMARK(BM_OneLineProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HyxelVersion(benchmark::State& state) {
  RunProcess(state, {bench::ToolUnderTest(), "--version"});
}
BENCHMARK(BM_HyxelVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HyxelInfo(benchmark::State& state) {
  RunProcess(state, {bench::ToolUnderTest(), "info", SmallFrame()});
}
BENCHMARK(BM_HyxelInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
