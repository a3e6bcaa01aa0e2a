// `hyxel convert` of a 1,000,000-particle BIN frame to binary PLY (and CSV), against reading
// the same frame: `hyxel check` reads it fully through the same reader, and the library's
// read alone. The program is run as a user runs it, so both include its start.
//
//   bench_convert_particles
// BM_ConvertToPly should take at most twice BM_CheckReadsTheFrame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 1'000'000;

const testing::TempDir& Folder() {
  static const testing::TempDir dir;
  return dir;
}

// The frame, written once per process.
const std::string& Frame() {
  static const std::string path = [] {
    std::vector<BinParticle> particles;
    particles.reserve(kParticles);
    for (std::int64_t id = 0; id < kParticles; ++id) {
      particles.push_back(testing::MakeBinParticle(id));
    }
    const std::string file = Folder().File("splash_00001.bin");
    testing::WriteBinFrame(file, 12, particles);
    return file;
  }();
  return path;
}

void Run(benchmark::State& state, const std::string& arguments) {
  const std::string command = std::string(HYXEL_TOOL) + " " + arguments + " >/dev/null 2>&1";
  Frame();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("hyxel " + arguments + " failed").c_str());
      return;
    }
  }
  state.counters["particles"] = static_cast<double>(kParticles);
}

void BM_CheckReadsTheFrame(benchmark::State& state) {
  Run(state, "check " + Frame());
}
BENCHMARK(BM_CheckReadsTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertToPly(benchmark::State& state) {
  Run(state, "convert " + Frame() + " " + Folder().File("out.ply"));
}
BENCHMARK(BM_ConvertToPly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertToCsv(benchmark::State& state) {
  Run(state, "convert " + Frame() + " " + Folder().File("out.csv"));
}
BENCHMARK(BM_ConvertToCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read alone, in this process: what the conversion adds to it is the writing.
void BM_LibraryReadsTheFrame(benchmark::State& state) {
  Frame();
  for (auto _ : state) {
    auto record = OpenBinParticleFile(Frame(), false);
    if (record == nullptr || ReadBinParticleFrame(record.get(), 100.0f) != 1) {
      state.SkipWithError("the frame did not read");
      return;
    }
    benchmark::DoNotOptimize(record->particles.data());
  }
}
BENCHMARK(BM_LibraryReadsTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
