// The reference host's nodes: containers, hierarchy, tags, points and polygons.

#include "host/node.h"

#include "host/storage_pool.h"

#include "host/animation.h"
#include "host/graph.h"
#include "host/particle_system.h"
#include "host/registered_plugin.h"
#include "host/transform.h"

namespace hyxel::host {

Node::Node(std::int32_t type) : type_(type), anchor_(std::make_shared<NodeAnchor>()) {
  // Holders of the anchor share it and may outlive the node; the destructor clears the pointer so
  // that they then find null.
  anchor_->node = this;
  data_.SetChangeHandler([this] { dirty_ |= HX_DIRTY_DATA; });
  if (type == HX_TYPE_PARTICLE_SYSTEM) particles_ = std::make_unique<ParticleSystem>(*this);
}

Node::~Node() {
  anchor_->node = nullptr;
}

void Node::SetGraph(std::unique_ptr<Graph> graph) {
  // Defined here because replacing the old graph destroys it, which needs the complete Graph type
  // that the header only declares.
  graph_ = std::move(graph);
}

bool Node::IsGenerator() const {
  return plugin_ != nullptr && plugin_->kind == HX_PLUGIN_OBJECT &&
         (plugin_->info & HX_OBJECT_GENERATOR) != 0;
}

bool Node::HidesChildren() const {
  // A node without a plug-in answers true whatever its type, so ask this only of nodes known to
  // generate something.
  return plugin_ == nullptr || (plugin_->info & HX_OBJECT_INPUT) != 0;
}

bool Node::IsModifier() const {
  return plugin_ != nullptr && plugin_->kind == HX_PLUGIN_OBJECT &&
         (plugin_->info & HX_OBJECT_MODIFIER) != 0;
}

Node* Node::up() const {
  // A document's list head is a real parent internally but is reported as null, so walks upwards
  // end at the top-level object.
  return parent_ != nullptr && !parent_->root_ ? parent_ : nullptr;
}

std::vector<Node*> Node::Children() const {
  std::vector<Node*> children;
  for (Node* child = firstChild_; child != nullptr; child = child->next_) children.push_back(child);
  return children;
}

std::vector<Node*> Node::Tags() const {
  std::vector<Node*> tags;
  for (Node* tag = firstTag_; tag != nullptr; tag = tag->next_) tags.push_back(tag);
  return tags;
}

Node* Node::TagOfType(std::int32_t type) const {
  for (Node* tag = firstTag_; tag != nullptr; tag = tag->next_) {
    if (tag->type_ == type) return tag;
  }
  return nullptr;
}

void Node::SetLocalMatrix(const Matrix& matrix, bool deriveRotation) {
  // A pending rotation must be worked out while local_ still holds the old matrix, since the flag
  // is cleared below and the angles would be lost.
  if (!deriveRotation) (void)rotation();  // the rotation of the matrix before, kept
  local_ = matrix;
  rotationFromMatrix_ = deriveRotation;
  dirty_ |= HX_DIRTY_MATRIX;
}

const HxVector& Node::rotation() const {
  if (rotationFromMatrix_) {
    rotation_ = RotationOf(local_);
    rotationFromMatrix_ = false;
  }
  return rotation_;
}

void Node::SetRotation(const HxVector& rotation) {
  rotation_ = rotation;
  rotationFromMatrix_ = false;
  // The scale is read from the old matrix before the assignment replaces it.
  local_ = ComposeMatrix(local_.off, rotation, ScaleOf(local_));
  dirty_ |= HX_DIRTY_MATRIX;
}

HxVector Node::scale() const {
  return ScaleOf(local_);
}

void Node::SetScale(const HxVector& scale) {
  // Calling rotation() also settles a pending derivation, so later reads return these angles and
  // do not derive them from the rebuilt matrix.
  local_ = ComposeMatrix(local_.off, rotation(), scale);
  dirty_ |= HX_DIRTY_MATRIX;
}

Matrix Node::GlobalMatrix() const {
  // A generator's cache has no parent to report, so it takes its place in space from the generator
  // that owns it.
  const Node* above = up() != nullptr ? up() : cacheOwner_;
  return above != nullptr ? Multiply(above->GlobalMatrix(), local_) : local_;
}

void Node::SetGlobalMatrix(const Matrix& matrix) {
  const Node* above = up() != nullptr ? up() : cacheOwner_;
  // Solves parent * local = matrix for the local part: under a parent at x 10, a global x of 12 is
  // stored as 2.
  SetLocalMatrix(above != nullptr ? Multiply(Invert(above->GlobalMatrix()), matrix) : matrix);
}

std::size_t Node::TagElementSize(std::int32_t type) {
  switch (type) {
    case HX_TYPE_TAG_VERTEX_MAP:
      return sizeof(float);
    case HX_TYPE_TAG_UVW:
      return 4 * sizeof(HxVector);
    default:
      return 0;
  }
}

bool Node::ResizeTagData(std::int32_t count, StoragePool* pool) {
  const std::size_t size = TagElementSize(type_);
  // Tag types without a known element size and negative counts are refused before anything
  // changes. A count of 0 is accepted.
  if (size == 0 || count < 0) return false;
  if (pool != nullptr) {
    pool->Zeroed(tagData_, static_cast<std::size_t>(count) * size);
  } else {
    // Replaces the old contents instead of extending them, so values from before the resize are
    // gone.
    tagData_.assign(static_cast<std::size_t>(count) * size, std::byte{0});
  }
  tagCount_ = count;
  dirty_ |= HX_DIRTY_DATA;
  return true;
}

}  // namespace hyxel::host
