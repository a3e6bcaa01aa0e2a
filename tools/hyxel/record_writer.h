#pragma once
// The records of a long list (a frame's particles, a mesh's vertices or faces) written field
// by field, straight as the text and the JSON printers show a record of the document, byte
// for byte, without making each record a Json value first.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  virtual void Int(std::string_view key, std::int64_t value) = 0;
  virtual void UInt(std::string_view key, std::uint64_t value) = 0;
  // A float file value, shown as FloatJson shows it (its shortest digits; null unless finite).
  virtual void Float(std::string_view key, float value) = 0;
  virtual void Floats(std::string_view key, std::span<const float> values) = 0;
  virtual void Double(std::string_view key, double value) = 0;
  virtual void Doubles(std::string_view key, std::span<const double> values) = 0;
};

// The list's `count` records as PrintAsText shows a list of records: "  [i] key=value ...",
// one a line.
void PrintRecordsAsText(std::size_t count, const RecordWrite& write, std::ostream& out);

// The list's records as PrintJson shows them inside a top-level list: each "{ ... }" on its
// own lines, indented and separated by commas, without the brackets around them.
void PrintRecordsAsJson(std::size_t count, const RecordWrite& write, std::ostream& out);

}  // namespace hyxel::tool
