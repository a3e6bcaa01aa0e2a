#pragma once
// Large arrays of freed frames, kept for the next frame that is read: a frame of a million
// particles is an array of over a hundred megabytes, which the allocator maps afresh for each
// frame and the kernel zero-fills page by page. Playing a sequence, or checking one on several
// threads, then spends more time in those page faults than in reading. A reader takes its
// array here instead, and the frame's free gives it back; the pages it already touched serve
// the next frame, on whichever thread reads it.
//
// An array handed out is empty (its earlier content is not reachable through it) and holds
// at least the count asked for. At most kMostSpareBytes are kept, in all kinds together.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "utilities/huge_pages.h"

namespace hyxel {

// Arrays smaller than this are left to the allocator, which reuses them well.
inline constexpr std::size_t kSmallestSpareBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMostSpareBytes = std::size_t{1} << 30;

// Shared by every kind: false when `bytes` more would pass kMostSpareBytes (nothing is
// counted then).
bool CountSpareBytes(std::size_t bytes);
void UncountSpareBytes(std::size_t bytes);
// What the spare arrays of all kinds hold now.
std::size_t SpareBytes();

template <typename Array>
class SpareArrays {
 public:
  // An empty array whose capacity holds `count` elements: the best fitting spare, or a new
  // one with room for some growth (frames of a sequence often grow), whose untouched pages
  // cost nothing.
  static Array Take(std::size_t count) {
    Store& s = store();
    if (storeOpen) {
      std::lock_guard lock(s.mutex);
      std::size_t best = s.kept.size();
      std::size_t largest = s.kept.size();
      for (std::size_t i = 0; i < s.kept.size(); ++i) {
        const std::size_t capacity = s.kept[i].capacity();
        if (capacity >= count && (best == s.kept.size() || capacity < s.kept[best].capacity())) {
          best = i;
        }
        if (largest == s.kept.size() || capacity > s.kept[largest].capacity()) largest = i;
      }
      if (best != s.kept.size()) return Remove(s, best);
      // None holds it: the largest spare is outgrown, and would only be kept for nothing.
      if (largest != s.kept.size()) Remove(s, largest);
    }
    Array fresh;
    if (count > 0) {
      fresh.reserve(count + count / 8);
      AdviseHugePages(fresh.data(), Bytes(fresh));
    }
    return fresh;
  }

  // Keeps the storage of `array` (leaving it empty) when it is large enough to be worth it
  // and the bound allows; frees it otherwise.
  static void Keep(Array& array) {
    Array storage;
    storage.swap(array);
    storage.clear();
    const std::size_t bytes = Bytes(storage);
    Store& s = store();
    if (!storeOpen || bytes < kSmallestSpareBytes || !CountSpareBytes(bytes)) return;
    std::lock_guard lock(s.mutex);
    s.kept.push_back(std::move(storage));
  }

  // Frees every spare of this kind.
  static void Drop() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    while (!s.kept.empty()) Remove(s, s.kept.size() - 1);
  }

 private:
  struct Store {
    Store() { storeOpen = true; }
    ~Store() {
      storeOpen = false;
      while (!kept.empty()) Remove(*this, kept.size() - 1);
    }
    std::mutex mutex;
    std::vector<Array> kept;
  };
  // False once the store is destroyed at exit: a frame freed after that (by another static's
  // destructor) frees its array itself. Trivially destructible, so it outlives the store.
  static inline std::atomic<bool> storeOpen{false};

  static Store& store() {
    static Store instance;
    return instance;
  }

  static std::size_t Bytes(const Array& array) {
    return array.capacity() * sizeof(typename Array::value_type);
  }

  static Array Remove(Store& s, std::size_t index) {
    Array taken = std::move(s.kept[index]);
    s.kept[index] = std::move(s.kept.back());
    s.kept.pop_back();
    UncountSpareBytes(Bytes(taken));
    return taken;
  }
};

// An empty `array` with room for `count` elements, from the spares when its own storage is
// too small; for arrays filled with push_back.
template <typename Array>
void ReserveFromSpares(Array& array, std::size_t count) {
  if (array.capacity() < count) {
    Array taken = SpareArrays<Array>::Take(count);
    SpareArrays<Array>::Keep(array);
    array = std::move(taken);
  }
  array.clear();
}

// A vector of `count` elements whose storage comes from the spares when one fits; the
// elements are value-initialised (zero for the formats' records) as resize makes them.
template <typename Array>
void ResizeFromSpares(Array& array, std::size_t count) {
  ReserveFromSpares(array, count);
  array.resize(count);
}

}  // namespace hyxel
