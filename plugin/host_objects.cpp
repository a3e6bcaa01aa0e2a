// The object service on the plug-in side: own rotation and scale, type inheritance,
// creation by plug-in ID, the document's name and ranges. A host without the service
// answers neutral values.
#include <cstddef>

#include "plugin/host_api.h"
#include "plugin/host_node.h"

namespace hyxel {

namespace {

// Null when the interface record ends before the objects member, or when the member itself is
// null. The size must reach the member's last byte, hence offset plus size, and it is compared
// before the member is read.
const HxObjectService* Objects() {
  const HxHostInterface* api = HostApi();
  if (api == nullptr || api->size < static_cast<std::int32_t>(offsetof(HxHostInterface, objects) +
                                                              sizeof(api->objects))) {
    return nullptr;
  }
  return api->objects;
}

}  // namespace

HostVector HostNode::GetRotation() const {
  const auto* s = Objects();
  return s && node_ ? HostVector(s->get_rotation(node_)) : HostVector();
}

void HostNode::SetRotation(const HostVector& rotation) {
  if (const auto* s = Objects(); s && node_) s->set_rotation(node_, rotation);
}

HostVector HostNode::GetScale() const {
  const auto* s = Objects();
  // The neutral scale is one on each axis, unlike the default vector used for rotation, so
  // multiplying by it leaves sizes unchanged.
  return s && node_ ? HostVector(s->get_scale(node_)) : HostVector(1, 1, 1);
}

void HostNode::SetScale(const HostVector& scale) {
  if (const auto* s = Objects(); s && node_) s->set_scale(node_, scale);
}

bool HostNode::IsInstanceOf(std::int32_t type) const {
  const auto* s = Objects();
  // Inheritance cannot be looked up without the service, so only an exact match counts: a node of
  // a type derived from `type` answers false here.
  if (s == nullptr) return GetType() == type;
  return node_ && s->is_instance_of(node_, type) != 0;
}

HostNode HostDocument::CreateObject(std::int32_t type) {
  const auto* s = Objects();
  return HostNode(s && document_ ? s->create_object(document_, type) : nullptr);
}

std::string HostDocument::GetName() const {
  const auto* s = Objects();
  if (s == nullptr || document_ == nullptr) return {};
  return ReadHostText([&](char* buffer, int capacity) {
    return s->get_document_name(document_, buffer, capacity);
  });
}

// The range is read through the document service but written through this one. Without the object
// service GetMinTime still answers, while this call changes nothing.
void HostDocument::SetMinTime(const HostTime& time) {
  if (const auto* s = Objects(); s && document_) s->set_min_time(document_, time);
}

void HostDocument::SetMaxTime(const HostTime& time) {
  if (const auto* s = Objects(); s && document_) s->set_max_time(document_, time);
}

HostTime HostDocument::GetPreviewMinTime() const {
  const auto* s = Objects();
  // Falls back to the start of the document's full range. GetMinTime tests the document again, so
  // a null one ends up as a default HostTime.
  return s && document_ ? HostTime(s->get_preview_min_time(document_)) : GetMinTime();
}

HostTime HostDocument::GetPreviewMaxTime() const {
  const auto* s = Objects();
  return s && document_ ? HostTime(s->get_preview_max_time(document_)) : GetMaxTime();
}

void HostDocument::SetPreviewMinTime(const HostTime& time) {
  if (const auto* s = Objects(); s && document_) s->set_preview_min_time(document_, time);
}

void HostDocument::SetPreviewMaxTime(const HostTime& time) {
  if (const auto* s = Objects(); s && document_) s->set_preview_max_time(document_, time);
}

void HostDocument::NotifyChanged() {
  if (const auto* s = Objects(); s && document_) s->document_changed(document_);
}

}  // namespace hyxel
