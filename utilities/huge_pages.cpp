// Huge page advice for large arrays.

#include "utilities/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace hyxel {

void AdviseHugePages(const void* start, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // From 4 MiB up, a range holds at least one whole 2 MiB page wherever it starts.
  if (bytes < 2 * kHugePage) return;
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  // The start rounds up and the end down, keeping neighbouring memory out of the advice: 5 MiB
  // starting at address 1 MiB gives 2 to 6 MiB.
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

namespace {

std::size_t WholeHugePages(std::size_t bytes) {
  // Without this check the addition below could wrap round to a tiny size.
  if (bytes > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
  return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void* MapHugePages(std::size_t bytes) {
  const std::size_t size = WholeHugePages(bytes);
#if defined(MADV_HUGEPAGE)
  // Mapped with a huge page of room, then trimmed to start on a huge page boundary.
  if (size > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
  // mmap aligns only to ordinary pages; the extra 2 MiB guarantees a boundary with `size` bytes
  // after it.
  const std::size_t room = size + kHugePageBytes;
  void* mapped = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t begin = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  // A mapping 0.5 MiB past a boundary loses 1.5 MiB here and 0.5 MiB at the tail.
  if (begin > first) ::munmap(mapped, begin - first);
  if (const std::uintptr_t end = first + room; end > begin + size) {
    ::munmap(reinterpret_cast<void*>(begin + size), end - begin - size);
  }
  ::madvise(reinterpret_cast<void*>(begin), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(begin);
#else
  return ::operator new (size, std::align_val_t{kHugePageBytes});
#endif
}

// Rounds `bytes` as MapHugePages did, so it must be the same count; sizes that would overflow were
// already refused there.
void UnmapHugePages(void* start, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  ::munmap(start, (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
#else
  ::operator delete (start, std::align_val_t{kHugePageBytes});
#endif
}

}  // namespace hyxel
