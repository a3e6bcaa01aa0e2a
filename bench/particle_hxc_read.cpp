// Reading a 1,000,000-particle HXC frame with "position", "velocity" and "id" channels,
// against inflating the same three blocks with zlib alone on one thread, from memory into
// fresh buffers.
//
//   bench_particle_hxc_read
// Compare BM_ReadHxcFrame with BM_InflateBlocks (bench_hxc_inflate_libraries compares the
// inflate libraries themselves).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

#include "bench/splash_hxc_frame.h"
#include "formats/particles/hxc_particle_file.h"

namespace hyxel {
namespace {

void BM_InflateBlocks(benchmark::State& state) {
  const bench::SplashHxcFrame& frame = bench::SplashFrame();
  for (auto _ : state) {
    for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
      auto out = std::make_unique_for_overwrite<unsigned char[]>(frame.sizes[i]);
      z_stream stream{};
      inflateInit(&stream);
      stream.next_in = const_cast<Bytef*>(frame.blocks[i].data());
      stream.avail_in = static_cast<uInt>(frame.blocks[i].size());
      stream.next_out = out.get();
      stream.avail_out = static_cast<uInt>(frame.sizes[i]);
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
      inflateEnd(&stream);
      benchmark::DoNotOptimize(out.get());
    }
  }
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

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
