// Reading a 1,000,000-particle HXC frame with "position", "velocity" and "id" channels,
// against inflating the same three blocks with zlib alone on one thread, from memory into
// fresh buffers.
//
//   bench_particle_hxc_read
// Compare BM_ReadHxcFrame with BM_InflateBlocks (bench_hxc_inflate_libraries compares the
// inflate libraries themselves). BM_CheckAgainstInflate runs `hyxel check` of the frame eight
// times in one process and inflates the blocks eight times with zlib alone, in turn in each
// iteration; its counter `ratio` is the check's time over zlib's.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "bench/run_tool.h"
#include "bench/splash_hxc_frame.h"
#include "formats/particles/hxc_particle_file.h"

namespace hyxel {
namespace {

// Inflates every block of the frame with zlib into fresh buffers; false when one fails.
bool InflateBlocks(const bench::SplashHxcFrame& frame) {
  for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
    auto out = std::make_unique_for_overwrite<unsigned char[]>(frame.sizes[i]);
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = const_cast<Bytef*>(frame.blocks[i].data());
    stream.avail_in = static_cast<uInt>(frame.blocks[i].size());
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(frame.sizes[i]);
    const bool ended = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    inflateEnd(&stream);
    benchmark::DoNotOptimize(out.get());
    if (!ended) return false;
  }
  return true;
}

void BM_InflateBlocks(benchmark::State& state) {
  const bench::SplashHxcFrame& frame = bench::SplashFrame();
  for (auto _ : state) {
    if (!InflateBlocks(frame)) return state.SkipWithError("inflate failed");
  }
}

void BM_CheckAgainstInflate(benchmark::State& state) {
  const bench::SplashHxcFrame& frame = bench::SplashFrame();
  bench::CheckEightTimesAgainst(state, frame.path, [&frame] {
    for (int i = 0; i < 8; ++i) {
      if (!InflateBlocks(frame)) return false;
    }
    return true;
  });
}

void BM_ReadHxcFrame(benchmark::State& state) {
  const bench::SplashHxcFrame& frame = bench::SplashFrame();
  for (auto _ : state) {
    auto record = OpenHxcParticleFile(frame.path, false);
    if (ReadHxcParticleFrame(record.get(), 100.0f) != 1) {
      state.SkipWithError(record->error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record->channels.data());
    FreeHxcParticleFile(std::move(record));
  }
}

BENCHMARK(BM_InflateBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHxcFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckAgainstInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
