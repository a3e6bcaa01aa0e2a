// `hyxel dump` of a 1,000,000-particle frame (particle BIN and HXC), as text and as JSON,
// with and without --properties, run as a user runs it: the time, and the peak resident
// memory of the process against that of `hyxel info` of the same frame (which loads the
// frame and prints no record).
//
//   bench_dump_memory [--benchmark_filter=...]
// peakRatio is the dump's peak over the loaded frame's. HYXEL_BENCH_TOOL names another hyxel
// to measure instead (a build of an older commit, for before/after pairs).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bin_particle_frames.h"
#include "bench/child_process.h"
#include "bench/splash_hxc_frame.h"

namespace hyxel {
namespace {

const std::string& Frame(std::int64_t format) {
  return format == 0 ? bench::SplashBinFrame() : bench::SplashFrame().path;
}

void BM_Dump(benchmark::State& state) {
  const std::string& frame = Frame(state.range(0));
  const std::string tool = bench::ToolUnderTest();
  const bench::ChildRun loaded = bench::RunChild({tool, "info", frame});
  if (!loaded.ok) {
    state.SkipWithError("hyxel info failed");
    return;
  }
  std::vector<std::string> arguments = {tool, "dump", frame};
  if (state.range(1) != 0) arguments.push_back("--json");
  if (state.range(2) != 0) arguments.push_back("--properties");
  long peak = 0;
  for (auto _ : state) {
    const bench::ChildRun run = bench::RunChild(arguments);
    if (!run.ok) {
      state.SkipWithError("hyxel dump failed");
      return;
    }
    peak = std::max(peak, run.peakKilobytes);
  }
  state.counters["peakMB"] = static_cast<double>(peak) / 1024.0;
  state.counters["frameMB"] = static_cast<double>(loaded.peakKilobytes) / 1024.0;
  state.counters["peakRatio"] =
      static_cast<double>(peak) / static_cast<double>(loaded.peakKilobytes);
}
// format (0 BIN, 1 HXC), JSON, --properties
BENCHMARK(BM_Dump)
    ->ArgNames({"hxc", "json", "properties"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
