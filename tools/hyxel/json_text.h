#pragma once
// Printing format documents as text, and float and magic values as JSON.

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Prints a format's document for people: one "key: value" line per field, vectors as
// (x, y, z), and each record of a record list on one line.
void PrintAsText(const Json& document, std::ostream& out);
// The same with the top-level keys of `streams` printed from their streams, one record at a
// time, as though the document held them as lists.
void PrintAsText(const Json& document, const RecordStreams& streams, std::ostream& out);

// Prints a document as indented JSON. Texts from files (names, paths) may hold bytes that
// are not UTF-8, which JSON cannot carry: each such byte is read as Latin-1, so byte 0xFF
// becomes U+00FF ("\u00ff" to a JSON reader), and valid UTF-8 is kept as it is.
void PrintJson(const Json& document, std::ostream& out);
// The same, byte for byte, with the top-level keys of `streams` printed from their streams.
void PrintJson(const Json& document, const RecordStreams& streams, std::ostream& out);

// A real number for people: a value that a float holds exactly (file values, read as
// floats) with the float's shortest digits, 15.000001 and not 15.000000596046448; any
// other with seven significant digits, as much as a float would carry.
std::string RealText(double value);

// `text` with each byte that is not part of valid UTF-8 replaced by its Latin-1 reading.
std::string ValidUtf8(std::string_view text);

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

// Builds a JSON object member by member in one pass: the object's own insertion looks each key
// up from its first member, quadratic for the many members a damaged file's header can claim.
// A key set again keeps its first place and takes the new value, as insertion does.
class JsonObjectBuilder {
 public:
  void Set(std::string key, Json value);
  Json Take() { return std::move(object_); }

 private:
  Json object_ = Json::object();
  std::unordered_map<std::string, std::size_t> at_;
};

// A 32-bit magic or marker word as "0x00FABADA".
Json MagicJson(std::uint32_t magic);

}  // namespace hyxel::tool
