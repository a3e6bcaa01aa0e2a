#pragma once
// Printing format documents as text, and float and magic values as JSON.

#include <ostream>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Prints a format's document for people: one "key: value" line per field, vectors as
// (x, y, z), and each record of a record list on one line.
void PrintAsText(const Json& document, std::ostream& out);

// A float file value as a JSON number that prints with the float's shortest digits
// (0.1f shows as 0.1, not 0.10000000149011612).
Json FloatJson(float value);

// A float vector (or any fixed float array) as an array of FloatJson values.
template <std::size_t N>
Json FloatsJson(const float (&values)[N]) {
  Json array = Json::array();
  for (float value : values) array.push_back(FloatJson(value));
  return array;
}

// A 32-bit magic or marker word as "0x00FABADA".
Json MagicJson(std::uint32_t magic);

}  // namespace hyxel::tool
