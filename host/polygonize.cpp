#include "host/polygonize.h"

#include "host/animation.h"
#include "host/host.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

void DropTracks(Node& node) {
  node.tracks().clear();
  for (Node* child : node.Children()) DropTracks(*child);
}

// Copies `source` (with its subtree) below `parent`, generators replaced by null objects
// holding a copy of their cache.
void CopyPolygonized(Host& host, Node& source, Node* parent, Document& copy, bool keepAnimation) {
  Node* made = nullptr;
  if (source.cache() != nullptr || source.IsGenerator()) {
    made = host.Alloc(HX_TYPE_NULL);
    made->SetName(source.name());
    made->data().SetVector(HX_OBJECT_COLOR, source.data().GetVector(HX_OBJECT_COLOR));
    made->SetLocalMatrix(source.localMatrix(), false);
    made->SetRotation(source.rotation());
    if (keepAnimation) {
      for (const auto& track : source.tracks()) {
        made->tracks().push_back(std::make_unique<Track>(*track));
        made->tracks().back()->owner = made;
      }
    }
    copy.InsertLast(made, parent);
    if (Node* cache = source.cache()) {
      if (Node* built = host.Copy(cache)) {
        if (!keepAnimation) DropTracks(*built);
        copy.InsertLast(built, made);
      }
    }
    // Children a generator built from are part of its cache; others stay objects.
    if (!source.HidesChildren()) {
      for (Node* child : source.Children())
        CopyPolygonized(host, *child, made, copy, keepAnimation);
    }
    return;
  }
  // A plain copy of this node alone: copy it, then take its copied children away and copy
  // the source's children the same way, so generators below it are replaced as well.
  made = host.Copy(&source);
  if (made == nullptr) return;
  for (Node* child : made->Children()) host.Free(child);
  if (!keepAnimation) made->tracks().clear();
  copy.InsertLast(made, parent);
  for (Node* child : source.Children()) CopyPolygonized(host, *child, made, copy, keepAnimation);
}

}  // namespace

Document* Polygonize(Host& host, Document& source, bool keepAnimation) {
  DocumentOptions options;
  options.fps = source.fps();
  options.particleSystem = false;
  options.folder = source.folder();
  Document& copy = host.NewDocument(options);
  copy.SetName(source.name());
  copy.SetTime(source.time());
  copy.SetTimeRange(source.minTime(), source.maxTime());
  for (Node* op = source.firstObject(); op != nullptr; op = op->next()) {
    CopyPolygonized(host, *op, nullptr, copy, keepAnimation);
  }
  return &copy;
}

}  // namespace hyxel::host
