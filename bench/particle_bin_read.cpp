// Reading a 1,000,000-particle version-12 particle BIN frame, against the plain cost of
// reading the same file's bytes into a fresh buffer and passing over them once.
//
//   bench_particle_bin_read
// Compare BM_ReadBinFrame/100 and /50 with BM_ReadFileBytes; peakBytes is the most memory
// held during one read, loadedBytes what the loaded particles themselves take.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/bin_particle_frames.h"
#include "bench/frame_read_memory.h"
#include "bench/read_file_bytes.h"
#include "formats/particles/bin_particle_file.h"

namespace hyxel {
namespace {

void BM_ReadFileBytes(benchmark::State& state) {
  bench::ReadFileBytes(state, bench::SplashBinFrame());
}

void BM_ReadBinFrame(benchmark::State& state) {
  const std::string& path = bench::SplashBinFrame();
  const auto percent = static_cast<float>(state.range(0));
  bench::MeasureFrameReads(state, [&]() -> std::optional<std::size_t> {
    auto record = OpenBinParticleFile(path, false);
    if (ReadBinParticleFrame(record.get(), percent) != 1) {
      state.SkipWithError(record->error.c_str());
      return std::nullopt;
    }
    const std::size_t loaded = record->particles.size() * sizeof(BinParticle);
    benchmark::DoNotOptimize(record->particles.data());
    FreeBinParticleFile(std::move(record));
    return loaded;
  });
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinFrame)->Arg(100)->Arg(50)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
