#pragma once
// The objects the importer made for a render, held weakly: an object the host has freed in
// the meantime reads as gone and is never freed twice.

#include <cstdint>
#include <memory>

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

class RenderObjectList {
 public:
  RenderObjectList() = default;
  RenderObjectList(const RenderObjectList&) = delete;
  RenderObjectList& operator=(const RenderObjectList&) = delete;

  void Add(const HostNode& object);
  std::int32_t size() const { return count_; }
  // The k-th object added, or a null handle once the host has freed it.
  HostNode Get(std::int32_t k) const;
  // Removes every listed object that still exists from its document and frees it, in the
  // order they were added; the list is empty afterwards.
  void FreeAll();
  // After the host copied `original` into `copy` with everything below it: frees the copies of
  // the listed objects among the children of `copy`. They belong to the original's render; the
  // copy builds its own, so they would be rendered twice and outlive the render.
  void FreeCopiesAmong(const HostNode& original, const HostNode& copy) const;

 private:
  std::unique_ptr<OwnedContainer> links_;  // link k: the k-th object
  std::int32_t count_ = 0;
};

}  // namespace hyxel
