// Particles as CSV: a header row of the column names, then one row per particle. Floats are
// written with the shortest digits that read back to the same float (or double).

#include <charconv>
#include <cstdint>
#include <string>

#include "tools/hyxel/converters/particle_table.h"
#include "tools/hyxel/converters/table_output.h"
#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

// Writes one value at `out` (which has room for 32 characters); answers its end.
char* FormatValue(ValueType type, const std::byte* value, char* out) {
  // No value can outgrow the 32 characters: the longest shortest-form double, such as
  // -1.7976931348623157e+308, takes 24 and the lowest 64-bit integer 20. That is why the error
  // code of to_chars goes unread. No terminating zero is written; the caller continues at the
  // returned pointer.
  char* const end = out + 32;
  switch (type) {
    case ValueType::Int8:
      // to_chars treats the 8-bit types as numbers, so -5 gives the two characters "-5" and not
      // one raw byte.
      return std::to_chars(out, end, LoadLittleEndian<std::int8_t>(value)).ptr;
    case ValueType::UInt8:
      return std::to_chars(out, end, LoadLittleEndian<std::uint8_t>(value)).ptr;
    case ValueType::Int16:
      return std::to_chars(out, end, LoadLittleEndian<std::int16_t>(value)).ptr;
    case ValueType::UInt16:
      return std::to_chars(out, end, LoadLittleEndian<std::uint16_t>(value)).ptr;
    case ValueType::Int32:
      return std::to_chars(out, end, LoadLittleEndian<std::int32_t>(value)).ptr;
    case ValueType::UInt32:
      return std::to_chars(out, end, LoadLittleEndian<std::uint32_t>(value)).ptr;
    case ValueType::Int64:
      return std::to_chars(out, end, LoadLittleEndian<std::int64_t>(value)).ptr;
    case ValueType::UInt64:
      return std::to_chars(out, end, LoadLittleEndian<std::uint64_t>(value)).ptr;
    case ValueType::Float32:
      return std::to_chars(out, end, LoadLittleEndian<float>(value)).ptr;
    case ValueType::Float64:
      return std::to_chars(out, end, LoadLittleEndian<double>(value)).ptr;
  }
  // Reached only by a value outside the enumerators above; nothing is written and the cell stays
  // empty.
  return out;
}

class ParticleCsvConverter : public ParticleConverter {
 public:
  std::string_view extension() const override { return "csv"; }
  std::string_view description() const override {
    return "CSV, a header row and one row per particle with every attribute";
  }

 protected:
  bool Write(const ParticleTable& table, const std::string& output, const ConvertOptions&,
             std::string& error) const override {
    std::string header;
    std::size_t columns = 0;
    for (const ParticleField& field : table.fields) {
      for (const std::string& column : field.columns) {
        // The comma goes before each name except the first, so the header has no trailing one.
        header += (header.empty() ? "" : ",") + column;
        ++columns;
      }
    }
    header += "\n";
    return WriteAtomically(output, error, [&](BinaryWriter& w) {
      w.WriteBytes(header.data(), header.size());
      // Each column gets 32 characters and a comma, so three columns make 3 * 33 + 1 = 100 bytes.
      // The buffer is reused for each row, and this holds only if a field lists one column name
      // per component.
      std::string row(columns * 33 + 1, '\0');
      // Stops at the first failed write; WriteAtomically then reports the failure.
      for (std::size_t i = 0; i < table.count && w.ok(); ++i) {
        char* at = row.data();
        for (const ParticleField& field : table.fields) {
          for (std::size_t k = 0; k < field.components(); ++k) {
            at = FormatValue(field.type, field.Value(i, k), at);
            *at++ = ',';
          }
        }
        // The comma after the last value becomes the line end: "1,2,3," turns into "1,2,3" and a
        // newline. This needs at least one column, or there is no comma to replace.
        at[-1] = '\n';
        w.WriteBytes(row.data(), static_cast<std::size_t>(at - row.data()));
      }
    });
  }
};

}  // namespace

HYXEL_REGISTER_CONVERTER(ParticleCsvConverter);

}  // namespace hyxel::tool
