#include "source/particles/render_object_list.h"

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

}  // namespace hyxel
