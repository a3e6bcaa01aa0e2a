#pragma once
// Non-temporal stores for large outputs that are written once and not read again soon (the
// points, polygons and UV corners of a large mesh): they go around the cache, so a write does
// not first read in the line it lands on, and they leave the cache to the data being read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace hyxel {

// Stores `value` at `destination` (streamed in 8-byte words where the machine can, else an
// ordinary store). Call StreamStoresDone once after a run of them.
template <typename T>
inline void StreamStore(T* destination, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 8 == 0);
#if defined(__x86_64__)
  if (reinterpret_cast<std::uintptr_t>(destination) % 8 == 0) {
    long long words[sizeof(T) / 8];
    std::memcpy(words, &value, sizeof(T));
    auto* out = reinterpret_cast<long long*>(destination);
    for (std::size_t i = 0; i < sizeof(T) / 8; ++i) _mm_stream_si64(out + i, words[i]);
    return;
  }
#endif
  *destination = value;
}

// Orders the streamed stores before every store that follows.
inline void StreamStoresDone() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

}  // namespace hyxel
