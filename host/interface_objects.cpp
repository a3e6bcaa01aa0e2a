// The object service of the interface table: own rotation and scale, type inheritance,
// creation by plug-in ID, the document's name and ranges and its change notice.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/document.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/node.h"
#include "host/objects.h"

namespace hyxel::host {

namespace {

Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}
const Node* N(const HxNode* node) {
  return reinterpret_cast<const Node*>(node);
}
Document* D(HxDocument* document) {
  return reinterpret_cast<Document*>(document);
}
const Document* D(const HxDocument* document) {
  return reinterpret_cast<const Document*>(document);
}

// Null reads as an object without a transform: rotation zero here and scale 1 in GetScale, where a
// zero would flatten whatever is multiplied by it. The setters ignore null.
HxVector GetRotation(const HxNode* op) {
  return op ? N(op)->rotation() : HxVector{0, 0, 0};
}
void SetRotation(HxNode* op, HxVector rotation) {
  if (op) N(op)->SetRotation(rotation);
}
HxVector GetScale(const HxNode* op) {
  return op ? N(op)->scale() : HxVector{1, 1, 1};
}
void SetScale(HxNode* op, HxVector scale) {
  if (op) N(op)->SetScale(scale);
}

HxBool IsInstanceOfCall(const HxNode* node, std::int32_t type) {
  return node && IsInstanceOf(N(node)->type(), type) ? 1 : 0;
}

// The node is inserted with no parent or predecessor named. The handle returned refers to a node
// that already belongs to the document's tree, so the caller does not insert it again. An
// allocation that yields nothing leaves the document as it was.
HxNode* CreateObject(HxDocument* d, std::int32_t type) {
  try {
    if (d == nullptr) return nullptr;
    Node* op = Host::Current()->Alloc(type);
    if (op == nullptr) return nullptr;
    D(d)->InsertObject(op);
    return reinterpret_cast<HxNode*>(op);
  } catch (...) {
    return nullptr;
  }
}

// Returns the full length of the name without the terminator, however much was copied. A caller
// can ask with a null buffer first and then provide that length plus one. For "Scene" and a
// capacity of 4 the buffer receives "Sce" and a zero, and the result is 5.
std::int32_t GetDocumentName(const HxDocument* d, char* buffer, std::int32_t capacity) {
  const std::string name = d ? D(d)->name() : std::string();
  if (buffer != nullptr && capacity > 0) {
    // One byte is kept for the terminator. The test above makes capacity at least 1, so the
    // difference cannot be negative and wrap in the cast.
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(name.size());
}
void SetDocumentName(HxDocument* d, const char* name) {
  try {
    // Null becomes the empty text, since a std::string must not be built from a null pointer.
    if (d) D(d)->SetName(name ? name : "");
  } catch (...) {
  }
}

void SetMinTime(HxDocument* d, HxTime time) {
  if (d) D(d)->SetMinTime(time);
}
void SetMaxTime(HxDocument* d, HxTime time) {
  if (d) D(d)->SetMaxTime(time);
}
HxTime GetPreviewMin(const HxDocument* d) {
  return d ? D(d)->previewMinTime() : HxTime{0, 1};
}
HxTime GetPreviewMax(const HxDocument* d) {
  return d ? D(d)->previewMaxTime() : HxTime{0, 1};
}
void SetPreviewMin(HxDocument* d, HxTime time) {
  if (d) D(d)->SetPreviewMinTime(time);
}
void SetPreviewMax(HxDocument* d, HxTime time) {
  if (d) D(d)->SetPreviewMaxTime(time);
}
void DocumentChanged(HxDocument* d) {
  if (d) D(d)->NoteChange();
}

const HxObjectService kObjects = {
    sizeof(HxObjectService),
    1,
    GetRotation,
    SetRotation,
    GetScale,
    SetScale,
    IsInstanceOfCall,
    CreateObject,
    GetDocumentName,
    SetDocumentName,
    SetMinTime,
    SetMaxTime,
    GetPreviewMin,
    GetPreviewMax,
    SetPreviewMin,
    SetPreviewMax,
    DocumentChanged,
};

}  // namespace

const HxObjectService& ObjectServiceTable() {
  return kObjects;
}

}  // namespace hyxel::host
