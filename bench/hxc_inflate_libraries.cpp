// The inflate libraries on the blocks of the 1,000,000-particle HXC frame ("position",
// "velocity", "id"), one thread, from memory into fresh buffers of the final size.
//
//   bench_hxc_inflate_libraries
// BM_Zlib* and BM_Isal* feed the input in steps of at most 1 MiB as the reader does;
// BM_*WholeBlock hands over the whole block at once. libdeflate can only do the latter.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bench/splash_hxc_frame.h"

#ifdef HYXEL_BENCH_ISAL
#include <isa-l/igzip_lib.h>
#endif
#ifdef HYXEL_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace hyxel {
namespace {

constexpr std::size_t kStep = std::size_t{1} << 20;

// Runs `inflate(block, size, out)` over every block of the frame; it answers false when
// the block does not inflate to exactly its size.
template <typename Inflate>
void InflateFrame(benchmark::State& state, Inflate inflate) {
  const bench::SplashHxcFrame& frame = bench::SplashFrame();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < frame.blocks.size(); ++i) {
      auto out = std::make_unique_for_overwrite<std::uint8_t[]>(frame.sizes[i]);
      if (!inflate(frame.blocks[i], frame.sizes[i], out.get())) {
        state.SkipWithError("a block did not inflate");
        return;
      }
      benchmark::DoNotOptimize(out.get());
      bytes += static_cast<std::int64_t>(frame.sizes[i]);
    }
  }
  state.SetBytesProcessed(bytes);
}

bool ZlibInflate(const testing::Bytes& block, std::size_t size, std::uint8_t* out,
                 std::size_t step) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(size);
  int result = Z_OK;
  for (std::size_t at = 0; at < block.size() && result == Z_OK; at += step) {
    stream.next_in = const_cast<Bytef*>(block.data() + at);
    stream.avail_in = static_cast<uInt>(std::min(step, block.size() - at));
    result = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.total_out == size;
}

void BM_ZlibSteps(benchmark::State& state) {
  InflateFrame(state, [](const testing::Bytes& block, std::size_t size, std::uint8_t* out) {
    return ZlibInflate(block, size, out, kStep);
  });
}
BENCHMARK(BM_ZlibSteps)->Unit(benchmark::kMillisecond);

void BM_ZlibWholeBlock(benchmark::State& state) {
  InflateFrame(state, [](const testing::Bytes& block, std::size_t size, std::uint8_t* out) {
    return ZlibInflate(block, size, out, block.size());
  });
}
BENCHMARK(BM_ZlibWholeBlock)->Unit(benchmark::kMillisecond);

#ifdef HYXEL_BENCH_ISAL
bool IsalInflate(const testing::Bytes& block, std::size_t size, std::uint8_t* out,
                 std::size_t step) {
  auto stream = std::make_unique<inflate_state>();
  isal_inflate_init(stream.get());
  stream->crc_flag = ISAL_ZLIB;
  stream->next_out = out;
  stream->avail_out = static_cast<std::uint32_t>(size);
  for (std::size_t at = 0; at < block.size(); at += step) {
    stream->next_in = const_cast<std::uint8_t*>(block.data() + at);
    stream->avail_in = static_cast<std::uint32_t>(std::min(step, block.size() - at));
    if (isal_inflate(stream.get()) != ISAL_DECOMP_OK) return false;
    if (stream->block_state == ISAL_BLOCK_FINISH) break;
  }
  return stream->block_state == ISAL_BLOCK_FINISH && stream->total_out == size;
}

void BM_IsalSteps(benchmark::State& state) {
  InflateFrame(state, [](const testing::Bytes& block, std::size_t size, std::uint8_t* out) {
    return IsalInflate(block, size, out, kStep);
  });
}
BENCHMARK(BM_IsalSteps)->Unit(benchmark::kMillisecond);

void BM_IsalWholeBlock(benchmark::State& state) {
  InflateFrame(state, [](const testing::Bytes& block, std::size_t size, std::uint8_t* out) {
    return IsalInflate(block, size, out, block.size());
  });
}
BENCHMARK(BM_IsalWholeBlock)->Unit(benchmark::kMillisecond);
#endif

#ifdef HYXEL_BENCH_LIBDEFLATE
void BM_LibdeflateWholeBlock(benchmark::State& state) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  InflateFrame(state,
               [decompressor](const testing::Bytes& block, std::size_t size, std::uint8_t* out) {
                 return libdeflate_zlib_decompress(decompressor, block.data(), block.size(), out,
                                                   size, nullptr) == LIBDEFLATE_SUCCESS;
               });
  libdeflate_free_decompressor(decompressor);
}
BENCHMARK(BM_LibdeflateWholeBlock)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
