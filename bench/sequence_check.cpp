// `hyxel check --sequence` over 100 frames of 100,000 particles, HXC ("position",
// "velocity", "id") and particle BIN, with one thread and with several: the program itself,
// run as a user runs it.
//
//   bench_sequence_check
// BM_JobsAgainstOne/F/N runs the check of format F (0 HXC, 1 BIN) with --jobs 1 and with
// --jobs N (0: the default, one per core) in turn in each iteration, so that load on the
// machine weighs on both alike; its counter `ratio` is the time with N jobs over the time
// with one. BM_CheckSequenceOneCore holds the check to one core with taskset(1)
// (--jobs 1 still inflates a frame's channels at once).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bin_particle_frames.h"
#include "bench/run_tool.h"
#include "bench/splash_hxc_frame.h"

namespace hyxel {
namespace {

constexpr int kFrames = 100;
constexpr std::size_t kParticles = 100'000;

// The frames of format 0 (HXC) or 1 (BIN), written once per process to a temporary folder.
const std::string& FirstFrame(std::int64_t format) {
  static const testing::TempDir dir;
  if (format != 0) return bench::ParticleFrames(static_cast<std::int64_t>(kParticles), kFrames);
  static const std::string hxc = [] {
    const testing::Bytes bytes = testing::HxcFileBytes(3, static_cast<std::int32_t>(kParticles),
                                                       bench::SplashChannels(kParticles, 5));
    for (int f = 0; f < kFrames; ++f) {
      testing::WriteFileBytes(dir.File("splash_" + std::to_string(1000 + f) + ".hxc"), bytes);
    }
    return dir.File("splash_1000.hxc");
  }();
  return hxc;
}

std::string CheckArguments(std::int64_t format, std::int64_t jobs) {
  return "check --sequence" + (jobs > 0 ? " --jobs " + std::to_string(jobs) : std::string()) + " " +
         FirstFrame(format);
}

void BM_JobsAgainstOne(benchmark::State& state) {
  const std::int64_t format = state.range(0);
  double one = 0.0;
  double many = 0.0;
  for (auto _ : state) {
    const double single = bench::TimeTool(CheckArguments(format, 1));
    const double several = bench::TimeTool(CheckArguments(format, state.range(1)));
    if (single < 0 || several < 0) return state.SkipWithError("hyxel check failed");
    one += single;
    many += several;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["one_ms"] = one / n;
  state.counters["jobs_ms"] = many / n;
  state.counters["ratio"] = many / one;
}
BENCHMARK(BM_JobsAgainstOne)
    ->ArgsProduct({{0, 1}, {2, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CheckSequenceOneCore(benchmark::State& state) {
  if (std::system("command -v taskset >/dev/null 2>&1") != 0) {
    state.SkipWithError("no taskset(1) to hold the check to one core");
    return;
  }
  for (auto _ : state) {
    if (bench::TimeTool(CheckArguments(state.range(0), 1), "taskset -c 0 ") < 0) {
      return state.SkipWithError("hyxel check failed");
    }
  }
}
BENCHMARK(BM_CheckSequenceOneCore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
