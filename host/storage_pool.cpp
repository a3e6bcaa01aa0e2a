/*
 * Recycles large vector buffers between nodes. Keep stores a freed buffer in the list for its
 * element type, and Resize and Zeroed draw on that list through Take when a vector's own capacity
 * is too small. keptBytes_ is the total capacity in bytes over the three lists, so whatever adds
 * or removes a buffer must adjust it.
 */
#include "host/storage_pool.h"

#include <algorithm>
#include <utility>

namespace hyxel::host {

namespace {

template <typename T>
std::size_t Bytes(const std::vector<T>& storage) {
  return storage.capacity() * sizeof(T);
}

}  // namespace

template <typename T>
void StoragePool::Keep(std::vector<std::vector<T>>& kept, std::vector<T>& storage) {
  // Measured before the move below, which leaves the storage without a buffer.
  const std::size_t bytes = Bytes(storage);
  if (bytes < kSmallestKept || bytes > kMostKept) {
    // Swapping with an empty vector frees the memory, which clear() alone would not.
    std::vector<T>().swap(storage);
    return;
  }
  storage.clear();
  kept.push_back(std::move(storage));
  storage = {};
  keptBytes_ += bytes;
  Trim();
}

template <typename T>
void StoragePool::Take(std::vector<std::vector<T>>& kept, std::vector<T>& storage,
                       std::size_t count) {
  auto best = kept.end();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    // Best fit: for a count of 180, kept capacities of 300, 200 and 500 give the 200 one.
    if (it->capacity() >= count && (best == kept.end() || it->capacity() < best->capacity())) {
      best = it;
    }
  }
  if (best == kept.end()) return;
  std::vector<T> taken = std::move(*best);
  // Erased before the Keep below, whose push_back could invalidate the iterator.
  kept.erase(best);
  keptBytes_ -= Bytes(taken);
  taken.assign(storage.begin(), storage.end());  // what the storage held stays
  std::swap(taken, storage);
  Keep(kept, taken);  // the smaller buffer may serve a later resize
}

template <typename T>
void StoragePool::Resize(std::vector<std::vector<T>>& kept, std::vector<T>& storage,
                         std::size_t count) {
  if (count > storage.capacity()) Take(kept, storage, count);
  storage.resize(count);  // new elements value-initialised: zero
}

void StoragePool::Keep(std::vector<HxVector>& storage) {
  Keep(points_, storage);
}
void StoragePool::Keep(std::vector<HxPolygon>& storage) {
  Keep(polygons_, storage);
}
void StoragePool::Keep(std::vector<std::byte>& storage) {
  Keep(bytes_, storage);
}

void StoragePool::Resize(std::vector<HxVector>& storage, std::size_t count) {
  Resize(points_, storage, count);
}
void StoragePool::Resize(std::vector<HxPolygon>& storage, std::size_t count) {
  Resize(polygons_, storage, count);
}

void StoragePool::Zeroed(std::vector<std::byte>& storage, std::size_t count) {
  if (count > storage.capacity()) {
    // Emptied first so that Take has no old bytes to copy; assign overwrites them anyway.
    storage.clear();
    Take(bytes_, storage, count);
  }
  storage.assign(count, std::byte{0});
}

void StoragePool::Trim() {
  // The buffers kept longest of each kind go first, points before polygons before tag data.
  const auto dropFirst = [this](auto& kept) {
    if (kept.empty()) return false;
    keptBytes_ -= Bytes(kept.front());
    kept.erase(kept.begin());
    return true;
  };
  // Drops one buffer per turn and stops once the total fits or all lists are empty.
  while (keptBytes_ > kMostKept &&
         (dropFirst(points_) || dropFirst(polygons_) || dropFirst(bytes_))) {
  }
}

}  // namespace hyxel::host
