#pragma once
// Counts the bytes the program holds through operator new, so a benchmark can report the
// peak memory of one read: include this header in exactly one benchmark source file.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace hyxel::bench {

struct AllocationCounter {
  std::atomic<std::size_t> current{0};
  std::atomic<std::size_t> peak{0};
  // Starts a new peak measurement from what is held now.
  void ResetPeak() { peak = current.load(); }
};

inline AllocationCounter& Allocations() {
  static AllocationCounter counter;
  return counter;
}

}  // namespace hyxel::bench

// Kept out of line, so the compiler does not pair the malloc and free inside them with
// the new and delete expressions of the callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  auto& counter = hyxel::bench::Allocations();
  const std::size_t now = counter.current += malloc_usable_size(block);
  std::size_t peak = counter.peak.load();
  while (now > peak && !counter.peak.compare_exchange_weak(peak, now)) {
  }
  return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  hyxel::bench::Allocations().current -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  operator delete(block);
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete[](void* block) noexcept {
  operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  operator delete(block);
}
