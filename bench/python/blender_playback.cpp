// Scrubbing forward through particle sequences in headless Blender: the add-on with the
// position alone, with the fields it loads by default and with every field (each with and without
// reading ahead), against Blender's own Mesh Cache modifier reading a point cache of the same
// positions, and against reading the frames with the hyxel module alone. 100 frames of 100,000
// particles and 16 frames of 1,000,000 (the files stay in the page cache). Blender is
// started once per size; the script it runs (bench/python/step_frames.py) lets the ways
// take turns and prints the median seconds per frame of each, which each benchmark reports.
//
//   bench_blender_playback
// items_per_second is frames per second; BM_Scrub/addon_chosen/100000 against
// BM_Scrub/mesh_cache/100000 is the add-on against Blender's own cache modifier.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr int kRounds = 3;

struct Size {
  long particles;
  int frames;
};

constexpr Size kSizes[] = {{100'000, 100}, {1'000'000, 16}};
constexpr const char* kWays[] = {"module",
                                 "mesh_cache",
                                 "addon_position",
                                 "addon_position_read_ahead",
                                 "addon_chosen",
                                 "addon_chosen_read_ahead",
                                 "addon_every",
                                 "addon_every_read_ahead",
                                 "addon_growing_read_ahead"};

// Seconds per frame of each way at one size; Blender runs once per size and process.
const std::map<std::string, double>& Measure(const Size& size) {
  static std::map<long, std::map<std::string, double>> measured;
  auto found = measured.find(size.particles);
  if (found != measured.end()) return found->second;
  std::map<std::string, double>& ways = measured[size.particles];
  const auto work = std::filesystem::temp_directory_path() / "hyxel-bench-blender";
  const std::string command = std::string("PYTHONPATH=") + HYXEL_PYTHON_MODULE_DIR + " " +
                              HYXEL_BLENDER + " -b --factory-startup --python " +
                              HYXEL_STEP_SCRIPT + " -- " + HYXEL_ADDON_DIR + " " + work.string() +
                              " " + std::to_string(size.particles) + " " +
                              std::to_string(size.frames) + " " + std::to_string(kRounds) + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ways;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char name[64];
    double seconds = 0;
    if (std::sscanf(line, "way=%63s seconds_per_frame=%lf", name, &seconds) == 2) {
      ways[name] = seconds;
    }
  }
  pclose(pipe);
  return ways;
}

void BM_Scrub(benchmark::State& state, std::string way, Size size) {
  const auto& ways = Measure(size);
  const auto it = ways.find(way);
  for (auto _ : state) {
    if (it == ways.end()) {
      state.SkipWithError("Blender did not print the timing of this way");
      break;
    }
    state.SetIterationTime(it->second);
  }
  state.SetItemsProcessed(state.iterations());  // frames
}

const bool registered = [] {
  for (const Size& size : kSizes) {
    for (const char* way : kWays) {
      benchmark::RegisterBenchmark(
          ("BM_Scrub/" + std::string(way) + "/" + std::to_string(size.particles)).c_str(), BM_Scrub,
          std::string(way), size)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
