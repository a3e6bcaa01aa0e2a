/*
 * Classifies tags by type, maintains an object's phong tag and copies selected tags between
 * objects. CopyTagsTo filters through the two classifiers, and both it and SetPhong use LastTag so
 * that new tags go to the end of the list. Both work only on nodes the host owns and otherwise
 * leave everything unchanged.
 */
#include "host/polygon_tags.h"

#include "host/host.h"
#include "host/node.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

namespace {

// A negative choice accepts either value; 0 accepts only false and any positive number only true.
bool Matches(std::int32_t choice, bool value) {
  return choice < 0 || (choice != 0) == value;
}

Node* LastTag(Node* op) {
  Node* last = nullptr;
  for (Node* tag = op->firstTag(); tag != nullptr; tag = tag->next()) last = tag;
  return last;
}

}  // namespace

bool TagIsVisible(std::int32_t type) {
  return type != HX_TYPE_TAG_POINT && type != HX_TYPE_TAG_POLYGON;
}

bool TagIsVariable(std::int32_t type) {
  switch (type) {
    case HX_TYPE_TAG_POINT:
    case HX_TYPE_TAG_POLYGON:
    case HX_TYPE_TAG_UVW:
    case HX_TYPE_TAG_VERTEX_MAP:
      return true;
    default:
      return false;
  }
}

Node* SetPhong(Host& host, Node* op, bool on, bool angleLimit, double angle) {
  if (op == nullptr || !host.Owns(op)) return nullptr;
  Node* tag = op->TagOfType(HX_TYPE_TAG_PHONG);
  if (!on) {
    host.Free(tag);
    return nullptr;
  }
  // LastTag is null when the object has no tags yet.
  if (tag == nullptr) tag = host.MakeTag(op, HX_TYPE_TAG_PHONG, LastTag(op));
  if (tag == nullptr) return nullptr;
  tag->data().SetBool(HX_PHONG_ANGLE_LIMIT, angleLimit);
  tag->data().SetReal(HX_PHONG_ANGLE, angle);
  return tag;
}

void CopyTagsTo(Host& host, Node* source, Node* destination, TagChoice choice, bool hierarchical) {
  if (source == nullptr || destination == nullptr || source == destination || !host.Owns(source) ||
      !host.Owns(destination)) {
    return;
  }
  for (Node* tag : source->Tags()) {
    if (!Matches(choice.visible, TagIsVisible(tag->type())) ||
        !Matches(choice.variable, TagIsVariable(tag->type()))) {
      continue;
    }
    // The last tag is looked up again for each copy, so the copies keep the source's order.
    if (Node* copy = host.Copy(tag)) host.AttachTag(destination, copy, LastTag(destination));
  }
  if (!hierarchical) return;
  Node* to = destination->down();
  // Children pair by position until either side runs out: with three against two, the third source
  // child is skipped.
  for (Node* from = source->down(); from != nullptr && to != nullptr; from = from->next()) {
    CopyTagsTo(host, from, to, choice, true);
    to = to->next();
  }
}

}  // namespace hyxel::host
