#pragma once
// Huge pages for large arrays that are about to be filled.

#include <cstddef>
#include <vector>

namespace hyxel {

// Asks the system to back the whole 2 MiB pages inside a large range not touched yet with
// huge pages where it can (Linux, transparent huge pages on request): filling a frame's
// array of a hundred megabytes then takes one page fault per 2 MiB instead of one per
// 4 KiB. Only advice: where it is refused, nothing changes.
void AdviseHugePages(const void* start, std::size_t bytes);

// Makes room in `column` for `size` elements, advising huge pages for the storage it gets
// when it has to grow.
template <typename T, typename Allocator>
void ReserveWithHugePages(std::vector<T, Allocator>& column, std::size_t size) {
  if (size > column.capacity()) {
    column.reserve(size);
    AdviseHugePages(column.data(), column.capacity() * sizeof(T));
  }
}

// The size of a huge page, and the size from which an array is worth mapping on them.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
inline constexpr std::size_t kHugePagesFrom = kHugePageBytes / 2;

// Storage for a large array that starts on a huge page and ends on one: `bytes` rounded up
// to whole huge pages, advised as huge pages, so that none of it falls in small pages at
// either end. The system zero-fills it as it is first touched. Throws std::bad_alloc.
void* MapHugePages(std::size_t bytes);
// Returns what MapHugePages(bytes) gave.
void UnmapHugePages(void* start, std::size_t bytes) noexcept;

// Resizes `column` to `size` elements, new ones as the container's allocator makes them
// (left uninitialised with DefaultInitAllocator), advising huge pages for the storage it gets
// when it has to grow.
template <typename T, typename Allocator>
void ResizeWithHugePages(std::vector<T, Allocator>& column, std::size_t size) {
  ReserveWithHugePages(column, size);
  column.resize(size);
}

// The same with new elements `value`.
template <typename T, typename Allocator>
void ResizeWithHugePages(std::vector<T, Allocator>& column, std::size_t size, const T& value) {
  ReserveWithHugePages(column, size);
  column.resize(size, value);
}

}  // namespace hyxel
