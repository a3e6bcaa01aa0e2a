// Stepping through 100 frames of 100,000 particles in Blender with the add-on, against
// reading the same frames with the hyxel module. Blender is started once; the script it runs
// (bench/python/step_frames.py) times both inside Blender's own interpreter, and each
// benchmark reports its time.
//
//   bench_blender_playback
// BM_StepInBlender / BM_ReadWithModule is the cost of the add-on over the module.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct Timings {
  double moduleSeconds = 0;
  double blenderSeconds = 0;
};

// Runs Blender once per process; nullopt when it did not print its timings.
const std::optional<Timings>& Measure() {
  static const std::optional<Timings> timings = []() -> std::optional<Timings> {
    const auto work = std::filesystem::temp_directory_path() / "hyxel-bench-blender";
    const std::string command = std::string("PYTHONPATH=") + HYXEL_PYTHON_MODULE_DIR + " " +
                                HYXEL_BLENDER + " -b --factory-startup --python " +
                                HYXEL_STEP_SCRIPT + " -- " + HYXEL_ADDON_DIR + " " + work.string() +
                                " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char line[512];
    std::optional<Timings> found;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      Timings t;
      if (std::sscanf(line, "module_seconds=%lf blender_seconds=%lf", &t.moduleSeconds,
                      &t.blenderSeconds) == 2) {
        found = t;
      }
    }
    pclose(pipe);
    return found;
  }();
  return timings;
}

void Report(benchmark::State& state, double Timings::*which) {
  const auto& timings = Measure();
  for (auto _ : state) {
    if (!timings) {
      state.SkipWithError("Blender did not print its timings");
      break;
    }
    state.SetIterationTime((*timings).*which);
  }
  state.SetItemsProcessed(state.iterations() * 100);  // frames
}

void BM_ReadWithModule(benchmark::State& state) {
  Report(state, &Timings::moduleSeconds);
}

void BM_StepInBlender(benchmark::State& state) {
  Report(state, &Timings::blenderSeconds);
}

BENCHMARK(BM_ReadWithModule)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepInBlender)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
