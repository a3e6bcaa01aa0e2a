// Reading a 1,000,000-particle version-12 particle BIN frame, against the plain cost of
// reading the same file's bytes into a fresh buffer and passing over them once.
//
//   bench_particle_bin_read
// Compare BM_ReadBinFrame/100 and /50 with BM_ReadFileBytes; peakBytes is the most memory
// held during one read, loadedBytes what the loaded particles themselves take.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench/particle_allocations.h"
#include "bench/read_file_bytes.h"
#include "formats/particles/bin_particle_file.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 1'000'000;

// The frame is written once per process, in the temporary folder.
const std::string& FramePath() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "hyxel-bench-splash.bin";
    std::vector<BinParticle> particles;
    particles.reserve(kParticles);
    for (std::int64_t id = 0; id < kParticles; ++id) {
      particles.push_back(testing::MakeBinParticle(id));
    }
    testing::WriteBinFrame(file.string(), 12, particles);
    return file.string();
  }();
  return path;
}

void BM_ReadFileBytes(benchmark::State& state) {
  bench::ReadFileBytes(state, FramePath());
}

void BM_ReadBinFrame(benchmark::State& state) {
  const std::string& path = FramePath();
  const auto percent = static_cast<float>(state.range(0));
  auto& allocations = bench::Allocations();
  std::size_t peak = 0, loaded = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.current;
    allocations.ResetPeak();
    auto record = OpenBinParticleFile(path, false);
    if (ReadBinParticleFrame(record.get(), percent) != 1) {
      state.SkipWithError(record->error.c_str());
      break;
    }
    peak = allocations.peak - before;
    loaded = record->particles.size() * sizeof(BinParticle);
    benchmark::DoNotOptimize(record->particles.data());
    FreeBinParticleFile(std::move(record));
  }
  state.counters["peakBytes"] = static_cast<double>(peak);
  state.counters["loadedBytes"] = static_cast<double>(loaded);
  state.counters["extraBytes"] = static_cast<double>(peak - loaded);
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinFrame)->Arg(100)->Arg(50)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
