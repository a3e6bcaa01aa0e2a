// The bound on the spare arrays of all kinds together.

#include "utilities/spare_arrays.h"

#include <atomic>

namespace hyxel {

namespace {

std::atomic<std::size_t> spareBytes{0};

}  // namespace

bool CountSpareBytes(std::size_t bytes) {
  std::size_t held = spareBytes.load();
  do {
    if (bytes > kMostSpareBytes - held) return false;
  } while (!spareBytes.compare_exchange_weak(held, held + bytes));
  return true;
}

void UncountSpareBytes(std::size_t bytes) {
  spareBytes.fetch_sub(bytes);
}

std::size_t SpareBytes() {
  return spareBytes.load();
}

}  // namespace hyxel
