#pragma once
// An allocator for the particle columns that starts each array at a different offset inside
// its page. Large arrays are mapped afresh by the system allocator, so every column would
// begin at the same offset in a page: writing element i of fifteen columns in one pass then
// hits the same cache set fifteen times, more than the cache holds at once, and the stores
// evict one another. Staggered by whole cache lines, the columns' elements fall into
// different sets. Elements are left default-initialised, as DefaultInitAllocator leaves them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "utilities/default_init_allocator.h"

namespace hyxel::host {

template <typename T>
class StaggeredAllocator : public DefaultInitAllocator<T> {
 public:
  using value_type = T;
  StaggeredAllocator() = default;
  template <typename U>
  StaggeredAllocator(const StaggeredAllocator<U>&) noexcept {}

  template <typename U>
  struct rebind {
    using other = StaggeredAllocator<U>;
  };

  T* allocate(std::size_t n) {
    if (n > (SIZE_MAX - kRoom) / sizeof(T)) throw std::bad_array_new_length();
    // One of 63 offsets, a cache line apart (never 0: the offset is kept just before the
    // array).
    static std::atomic<std::uint32_t> next{0};
    const std::size_t offset = kLine * (1 + next.fetch_add(1, std::memory_order_relaxed) % 63);
    auto* base = static_cast<std::byte*>(::operator new(n * sizeof(T) + kRoom));
    std::memcpy(base + offset - sizeof offset, &offset, sizeof offset);
    return reinterpret_cast<T*>(base + offset);
  }
  void deallocate(T* p, std::size_t) noexcept {
    auto* start = reinterpret_cast<std::byte*>(p);
    std::size_t offset = 0;
    std::memcpy(&offset, start - sizeof offset, sizeof offset);
    ::operator delete(start - offset);
  }

  template <typename U>
  bool operator==(const StaggeredAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t kLine = 64;
  static constexpr std::size_t kRoom = 64 * kLine;
};

}  // namespace hyxel::host
