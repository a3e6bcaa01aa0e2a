#pragma once
// Polygonised copies of a document: what an exporter walks instead of the live scene. The
// copy is a document of its own (never the active one) holding a copy of every object; a
// generator becomes a null object (HX_TYPE_NULL) of its name and matrix holding a copy of
// the object it built. Without animation the copy carries no tracks.

#include "host/document.h"

namespace hyxel::host {

class Host;

Document* Polygonize(Host& host, Document& source, bool keepAnimation);

}  // namespace hyxel::host
