#pragma once

#include <ostream>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Prints a format's document for people: one "key: value" line per field, vectors as
// (x, y, z), and each record of a record list on one line.
void PrintAsText(const Json& document, std::ostream& out);

}  // namespace hyxel::tool
