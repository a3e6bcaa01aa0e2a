#pragma once
// The measured loop of the format reader benchmarks: one whole read of a frame per iteration,
// reporting the most memory held during a read (peakBytes), what the loaded frame itself
// takes (loadedBytes) and the difference (extraBytes). The spare arrays that a read takes
// its storage from count as held by the read. Brings the allocation counter with it,
// so include it in one benchmark source file only.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>

#include "bench/particle_allocations.h"
#include "utilities/spare_arrays.h"

namespace hyxel::bench {

// `readOnce` opens, reads and frees one frame and answers the bytes the loaded frame took,
// or nothing after it has stopped the benchmark with SkipWithError.
template <class ReadOnce>
void MeasureFrameReads(benchmark::State& state, ReadOnce readOnce) {
  auto& allocations = Allocations();
  std::size_t peak = 0, loaded = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.current - SpareBytes();
    allocations.ResetPeak();
    const std::optional<std::size_t> bytes = readOnce();
    if (!bytes) return;
    peak = allocations.peak - before;
    loaded = *bytes;
  }
  state.counters["peakBytes"] = static_cast<double>(peak);
  state.counters["loadedBytes"] = static_cast<double>(loaded);
  state.counters["extraBytes"] = static_cast<double>(peak - loaded);
}

}  // namespace hyxel::bench
