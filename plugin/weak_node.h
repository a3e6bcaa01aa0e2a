#pragma once
// A reference to a host node that the plug-in keeps across calls without owning it. It reads
// as a null handle once the host has freed the node, so a kept group or scene hook never
// dangles (it is held as a link in a container of its own, and host links never dangle).

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

class WeakNode {
 public:
  WeakNode() = default;
  WeakNode(const WeakNode&) = delete;
  WeakNode& operator=(const WeakNode&) = delete;

  void Set(const HostNode& node) { links_->SetLink(kLink, node); }
  void Clear() { links_->Remove(kLink); }
  // The node, or a null handle when none was set or the host has freed it.
  HostNode Get() const { return const_cast<OwnedContainer&>(links_)->GetLink(kLink); }

 private:
  static constexpr std::int32_t kLink = 1;
  OwnedContainer links_;
};

}  // namespace hyxel
