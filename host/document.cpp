// The reference host's documents: object tree, materials, time, evaluation passes.

#include "host/document.h"

#include "host/animation.h"
#include "host/host.h"
#include "host/node.h"
#include "host/particle_system.h"
#include "host/view.h"

namespace hyxel::host {

namespace {

// An empty type: only its address matters, passed through the cache pass as the opaque help
// argument of get_virtual_objects.
struct HierarchyHelp {};

// Appends each node before going into its children, so siblings A and C with B below A give A, B,
// C. Recursion follows the depth of the tree; siblings are walked in the loop.
void CollectObjects(Node* first, std::vector<Node*>& objects) {
  for (Node* op = first; op != nullptr; op = op->next()) {
    objects.push_back(op);
    CollectObjects(op->down(), objects);
  }
}

}  // namespace

// A frame rate of zero or less falls back to 30. The range ends at frame 90 of whatever rate is
// used: 3 seconds at 30, but 3.6 seconds at 25.
Document::Document(Host& host, const DocumentOptions& options)
    : host_(host),
      fps_(options.fps > 0 ? options.fps : 30),
      folder_(options.folder),
      view_(std::make_unique<View>()) {
  objects_ = MakeHead();
  materials_ = MakeHead();
  shaders_ = MakeHead();
  hooks_ = MakeHead();
  maxTime_ = {90, fps_};
  previewMax_ = maxTime_;
  if (options.particleSystem)
    host_.InsertLast(host_.AllocHostNode(HX_TYPE_PARTICLE_SYSTEM), hooks_);
}

Node* Document::MakeHead() {
  // A list head is a node only this document sees, never reported as a parent.
  Node* head = host_.AllocHostNode(0);
  head->root_ = true;
  head->document_ = this;
  return head;
}

// The view is a member, so it outlives this body and still exists while the trees are freed.
Document::~Document() {
  // Objects first: their plug-ins may still reach materials and the particle system.
  for (Node* head : {objects_, materials_, shaders_, hooks_}) host_.Free(head);
}

void Document::InsertObject(Node* op, Node* parent, Node* pred) {
  host_.Insert(op, parent ? parent : objects_, pred);
}

void Document::InsertLast(Node* op, Node* parent) {
  host_.InsertLast(op, parent ? parent : objects_);
}

Node* Document::firstObject() const {
  return objects_->down();
}

// A snapshot of raw pointers: later insertions don't show up in it, and a caller that may free
// objects while looping needs anchors, as Execute uses.
std::vector<Node*> Document::Objects() const {
  std::vector<Node*> objects;
  CollectObjects(objects_->down(), objects);
  return objects;
}

// With duplicate names the first match in depth-first order wins. Each call collects the whole
// tree again.
Node* Document::FindObject(const std::string& name) const {
  for (Node* op : Objects()) {
    if (op->name() == name) return op;
  }
  return nullptr;
}

void Document::InsertMaterial(Node* material, Node* pred) {
  host_.Insert(material, materials_, pred);
}

Node* Document::firstMaterial() const {
  return materials_->down();
}

std::vector<Node*> Document::Materials() const {
  return materials_->Children();
}

void Document::InsertShader(Node* shader) {
  host_.InsertLast(shader, shaders_);
}

std::vector<Node*> Document::Shaders() const {
  return shaders_->Children();
}

// Looks only at the top level below the hook head and answers the first hook of the type.
Node* Document::FindSceneHook(std::int32_t type) const {
  for (Node* hook = hooks_->down(); hook != nullptr; hook = hook->next()) {
    if (hook->type() == type) return hook;
  }
  return nullptr;
}

ParticleSystem* Document::particleSystem() const {
  Node* hook = FindSceneHook(HX_TYPE_PARTICLE_SYSTEM);
  return hook ? hook->particles() : nullptr;
}

// Stores both ends as given, without ordering them; the preview range and the current time stay as
// they were.
void Document::SetTimeRange(HxTime minTime, HxTime maxTime) {
  minTime_ = minTime;
  maxTime_ = maxTime;
}

bool Document::Execute(bool caches, bool animation) {
  // Work on anchors: a pass may free objects or insert new ones (which wait for the next
  // evaluation).
  std::vector<std::shared_ptr<NodeAnchor>> anchors;
  for (Node* op : Objects()) anchors.push_back(op->anchor());
  // Each pass tests the anchors again, because an earlier pass or visit may have freed an object
  // or moved it to another document.
  const auto each = [&](auto&& visit) {
    for (const auto& anchor : anchors) {
      if (Node* op = anchor->node; op != nullptr && op->document() == this) visit(op);
    }
  };
  auto* document = reinterpret_cast<HxDocument*>(this);
  // Tracks come first so that the dirty checks and everything built afterwards see the animated
  // values.
  if (animation) each([&](Node* op) { ApplyTracks(*op, time_); });
  each([&](Node* op) {
    const HxNodeClass* cls = op->plugin() ? op->plugin()->nodeClass : nullptr;
    if (cls && cls->check_dirty && op->instance()) {
      cls->check_dirty(op->instance(), reinterpret_cast<HxNode*>(op), document);
    }
  });
  if (caches) {
    HierarchyHelp help;
    each([&](Node* op) {
      if (!op->IsGenerator() || !op->instance()) return;
      const HxNodeClass* cls = op->plugin()->nodeClass;
      if (!cls->get_virtual_objects) return;
      HxNode* built = cls->get_virtual_objects(op->instance(), reinterpret_cast<HxNode*>(op),
                                               reinterpret_cast<HxHierarchyHelp*>(&help));
      host_.SetCache(op, reinterpret_cast<Node*>(built));
    });
    // Modifiers run after all generators have their new caches, so a modifier never works on a
    // target whose cache is still to be rebuilt in this evaluation.
    each([&](Node* op) {
      const HxNodeClass* cls = op->plugin() ? op->plugin()->nodeClass : nullptr;
      Node* target = op->up();
      if (!op->IsModifier() || !cls->modify_object || !op->instance() || target == nullptr) return;
      // Only the matrix and data bits are passed on, and before the call, so the modifier already
      // finds its target marked.
      target->SetDirty(op->dirty() & (HX_DIRTY_MATRIX | HX_DIRTY_DATA));
      const Matrix targetMatrix = target->GlobalMatrix();
      const Matrix modifierMatrix = op->GlobalMatrix();
      cls->modify_object(op->instance(), reinterpret_cast<HxNode*>(op), document,
                         reinterpret_cast<HxNode*>(target), &targetMatrix, &modifierMatrix, 1.0, 0,
                         nullptr);
    });
  }
  // Has to stay last, since the modifier pass still reads the flags. It also runs when caches are
  // not asked for.
  each([](Node* op) { op->ClearDirty(); });
  return true;
}

}  // namespace hyxel::host
