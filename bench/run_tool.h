#pragma once
// Running the `hyxel` program as a user runs it, for the benchmarks of whole commands. The
// environment variable HYXEL_BENCH_TOOL names another build of it (an older one, to
// measure before and after in one run of the same benchmark).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace hyxel::bench {

inline std::string ToolPath() {
  const char* other = std::getenv("HYXEL_BENCH_TOOL");
  return other != nullptr && *other != '\0' ? other : HYXEL_TOOL;
}

// Runs `hyxel ARGUMENTS` with its output discarded; the wall time in milliseconds, or a
// negative number when it failed.
inline double TimeTool(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = prefix + ToolPath() + " " + arguments + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// `hyxel check` of `path` eight times in one process against `baseline()` (false when it
// failed), run in turn in each iteration so that load on the machine weighs on both alike.
// Counters: the baseline's and the check's time of an iteration (ms), and their ratio.
template <class Baseline>
void CheckEightTimesAgainst(benchmark::State& state, const std::string& path, Baseline baseline) {
  std::string arguments = "check";
  for (int i = 0; i < 8; ++i) arguments += " " + path;
  double base = 0.0;
  double check = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!baseline()) return state.SkipWithError("the baseline failed");
    base +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double checked = TimeTool(arguments);
    if (checked < 0) return state.SkipWithError("hyxel check failed");
    check += checked;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["baseline_ms"] = base / n;
  state.counters["check_ms"] = check / n;
  state.counters["ratio"] = check / base;
}

}  // namespace hyxel::bench
