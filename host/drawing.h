#pragma once
// The draw pass of the reference host: every object of a document whose plug-in draws is
// asked to draw itself into a view, parents before children.

#include <cstdint>
#include <vector>

#include "host/view.h"

namespace hyxel::host {

class Document;

// Runs one draw pass (HX_DRAW_PASS_*) of `document` into `view`, adding to what the view
// recorded so far; answers what each drawing object said.
std::vector<DrawAnswer> DrawDocument(Document& document, View& view,
                                     std::int32_t pass = HX_DRAW_PASS_OBJECT);

}  // namespace hyxel::host
