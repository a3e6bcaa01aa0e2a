// The polygonised-copy service of the interface table.

#include "host/document.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/polygonize.h"

namespace hyxel::host {

namespace {

HxDocument* PolygonizeCall(HxDocument* document, HxBool keepAnimation) {
  try {
    Host* host = Host::Current();
    if (host == nullptr || document == nullptr) return nullptr;
    return reinterpret_cast<HxDocument*>(
        Polygonize(*host, *reinterpret_cast<Document*>(document), keepAnimation != 0));
  } catch (...) {
    return nullptr;
  }
}

void FreeCopyCall(HxDocument* copy) {
  Host* host = Host::Current();
  auto* document = reinterpret_cast<Document*>(copy);
  // Only a copy may go this way: the active document is never one.
  if (host != nullptr && document != nullptr && document != host->activeDocument()) {
    host->FreeDocument(document);
  }
}

const HxPolygonizeService kPolygonize = {sizeof(HxPolygonizeService), 1, PolygonizeCall,
                                         FreeCopyCall};

}  // namespace

const HxPolygonizeService& PolygonizeServiceTable() {
  return kPolygonize;
}

}  // namespace hyxel::host
