#pragma once
// An allocator for the particle columns. Large columns lie on whole huge pages of their own
// (MapHugePages): a column of a million particles then faults in one page per 2 MiB when it
// is first written, none of it left in small pages at its ends. Each array starts at a
// different offset inside its page: otherwise every column would begin at the same offset,
// writing element i of fifteen columns in one pass would hit the same cache set fifteen
// times, more than the cache holds at once, and the stores would evict one another.
// Staggered by whole cache lines, the columns' elements fall into different sets. Elements
// are left default-initialised, as DefaultInitAllocator leaves them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "utilities/default_init_allocator.h"
#include "utilities/huge_pages.h"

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
    const std::size_t bytes = n * sizeof(T) + kRoom;
    auto* base = static_cast<std::byte*>(bytes >= kHugePagesFrom ? MapHugePages(bytes)
                                                                 : ::operator new(bytes));
    std::memcpy(base + offset - sizeof offset, &offset, sizeof offset);
    return reinterpret_cast<T*>(base + offset);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    auto* start = reinterpret_cast<std::byte*>(p);
    std::size_t offset = 0;
    std::memcpy(&offset, start - sizeof offset, sizeof offset);
    if (const std::size_t bytes = n * sizeof(T) + kRoom; bytes >= kHugePagesFrom) {
      UnmapHugePages(start - offset, bytes);
    } else {
      ::operator delete(start - offset);
    }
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
