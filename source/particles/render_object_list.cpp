#include "source/particles/render_object_list.h"

#include <unordered_set>
#include <vector>

namespace hyxel {

void RenderObjectList::Add(const HostNode& object) {
  if (!links_) links_ = std::make_unique<OwnedContainer>();
  links_->get().SetLink(count_++, object);
}

HostNode RenderObjectList::Get(std::int32_t k) const {
  if (!links_ || k < 0 || k >= count_) return HostNode();
  return links_->get().GetLink(k);
}

void RenderObjectList::FreeAll() {
  for (std::int32_t k = 0; k < count_; ++k) {
    if (HostNode object = Get(k)) {
      object.Remove();
      object.Free();
    }
  }
  links_.reset();
  count_ = 0;
}

void RenderObjectList::FreeCopiesAmong(const HostNode& original, const HostNode& copy) const {
  if (count_ == 0) return;
  std::unordered_set<HxNode*> listed;
  for (std::int32_t k = 0; k < count_; ++k) {
    if (HostNode object = Get(k)) listed.insert(object.handle());
  }
  // A copy keeps the order of the children, so the k-th child of `copy` is the copy of the
  // k-th child of `original`.
  std::vector<HostNode> copied;
  for (HostNode from = original.GetDown(), to = copy.GetDown(); from && to;
       from = from.GetNext(), to = to.GetNext()) {
    if (listed.contains(from.handle())) copied.push_back(to);
  }
  for (HostNode& object : copied) object.Free();
}

}  // namespace hyxel
