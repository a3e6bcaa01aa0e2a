// The polygon service of the interface table: phong tags, tag copies and render settings.

#include "host/document.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/node.h"
#include "host/polygon_tags.h"

namespace hyxel::host {

namespace {

Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}

// Any nonzero HxBool counts as true. Null comes back without a current host and when SetPhong
// throws, so the caller has to test the handle.
HxNode* SetPhongCall(HxNode* op, HxBool on, HxBool angleLimit, double angle) {
  try {
    Host* host = Host::Current();
    if (host == nullptr) return nullptr;
    return reinterpret_cast<HxNode*>(SetPhong(*host, N(op), on != 0, angleLimit != 0, angle));
  } catch (...) {
    return nullptr;
  }
}

void CopyTagsToCall(HxNode* source, HxNode* destination, std::int32_t visible,
                    std::int32_t variable, HxBool hierarchical) {
  try {
    if (Host* host = Host::Current()) {
      // The two selectors travel as one TagChoice, visible first and variable second. Both are
      // plain integers, so swapping them would still compile.
      CopyTagsTo(*host, N(source), N(destination), TagChoice{visible, variable}, hierarchical != 0);
    }
  } catch (...) {
  }
}

HxBool TagIsVisibleCall(std::int32_t type) {
  return TagIsVisible(type) ? 1 : 0;
}

HxBool TagIsVariableCall(std::int32_t type) {
  return TagIsVariable(type) ? 1 : 0;
}

// Hands out the address of the document's own settings, not a copy. Writes through it change the
// document at once, and it must neither be freed by the caller nor outlive the document.
HxContainer* RenderSettingsCall(HxDocument* document) {
  if (document == nullptr) return nullptr;
  return reinterpret_cast<HxContainer*>(&reinterpret_cast<Document*>(document)->renderSettings());
}

const HxPolygonService kPolygon = {
    sizeof(HxPolygonService), 1, SetPhongCall, CopyTagsToCall, TagIsVisibleCall, TagIsVariableCall,
    RenderSettingsCall,
};

}  // namespace

const HxPolygonService& PolygonServiceTable() {
  return kPolygon;
}

}  // namespace hyxel::host
