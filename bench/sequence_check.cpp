// `hyxel check --sequence` over 100 HXC frames of 100,000 particles ("position",
// "velocity", "id"), with one thread and with several: the program itself, run as a user
// runs it.
//
//   bench_sequence_check
// Compare BM_CheckSequence/8 (eight threads) with BM_CheckSequenceOneCore, the same check held
// to one core with taskset(1) (BM_CheckSequence/1 still inflates a frame's channels at once).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/splash_hxc_frame.h"

namespace hyxel {
namespace {

constexpr int kFrames = 100;
constexpr std::size_t kParticles = 100'000;

// The frames, written once per process to a temporary folder.
const std::string& FirstFrame() {
  static const testing::TempDir dir;
  static const std::string first = [] {
    const testing::Bytes bytes = testing::HxcFileBytes(3, static_cast<std::int32_t>(kParticles),
                                                       bench::SplashChannels(kParticles, 5));
    for (int f = 0; f < kFrames; ++f) {
      testing::WriteFileBytes(dir.File("splash_" + std::to_string(1000 + f) + ".hxc"), bytes);
    }
    return dir.File("splash_1000.hxc");
  }();
  return first;
}

void RunCheck(benchmark::State& state, const std::string& prefix, std::int64_t jobs) {
  const std::string command = prefix + HYXEL_TOOL + " check --sequence --jobs " +
                              std::to_string(jobs) + " " + FirstFrame() + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("hyxel check failed");
      return;
    }
  }
  state.counters["frames"] = kFrames;
}

void BM_CheckSequence(benchmark::State& state) {
  RunCheck(state, "", state.range(0));
}
BENCHMARK(BM_CheckSequence)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckSequenceOneCore(benchmark::State& state) {
  if (std::system("command -v taskset >/dev/null 2>&1") != 0) {
    state.SkipWithError("no taskset(1) to hold the check to one core");
    return;
  }
  RunCheck(state, "taskset -c 0 ", 1);
}
BENCHMARK(BM_CheckSequenceOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
