#pragma once
// Storage the host keeps from freed polygon objects and tags and hands out again when a resize
// needs as much, as a host's own allocator would: a large mesh replaced by the next frame of
// the same size reuses the memory the last one already touched instead of faulting in fresh
// pages. Contents are always zeroed on the way out.

#include <cstddef>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class StoragePool {
 public:
  // Buffers smaller than this are left to the allocator.
  static constexpr std::size_t kSmallestKept = std::size_t{1} << 20;
  // At most this many bytes are kept.
  static constexpr std::size_t kMostKept = std::size_t{512} << 20;

  // Takes the storage of a node that is being freed (leaving it empty).
  void Keep(std::vector<HxVector>& storage);
  void Keep(std::vector<HxPolygon>& storage);
  void Keep(std::vector<std::byte>& storage);

  // Resizes like std::vector::resize, new elements zeroed, taking the smallest kept buffer
  // that holds `count` when the storage's own capacity does not.
  void Resize(std::vector<HxVector>& storage, std::size_t count);
  void Resize(std::vector<HxPolygon>& storage, std::size_t count);
  // `count` zero bytes, whatever the storage held.
  void Zeroed(std::vector<std::byte>& storage, std::size_t count);

  std::size_t keptBytes() const { return keptBytes_; }

 private:
  template <typename T>
  void Keep(std::vector<std::vector<T>>& kept, std::vector<T>& storage);
  template <typename T>
  void Resize(std::vector<std::vector<T>>& kept, std::vector<T>& storage, std::size_t count);
  template <typename T>
  void Take(std::vector<std::vector<T>>& kept, std::vector<T>& storage, std::size_t count);
  void Trim();

  std::vector<std::vector<HxVector>> points_;
  std::vector<std::vector<HxPolygon>> polygons_;
  std::vector<std::vector<std::byte>> bytes_;
  std::size_t keptBytes_ = 0;
};

}  // namespace hyxel::host
