#pragma once

#include <ostream>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Prints a format's document for people: one "key: value" line per field, vectors as
// (x, y, z), and each record of a record list on one line.
void PrintAsText(const Json& document, std::ostream& out);

// A float file value as a JSON number that prints with the float's shortest digits
// (0.1f shows as 0.1, not 0.10000000149011612).
Json FloatJson(float value);

}  // namespace hyxel::tool
