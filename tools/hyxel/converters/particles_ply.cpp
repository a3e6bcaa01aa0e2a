// Particles as binary little-endian PLY: one vertex per particle with x, y, z and one
// property per component of every other field the frame holds.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tools/hyxel/converters/particle_table.h"
#include "tools/hyxel/converters/table_output.h"
#include "utilities/atomic_file.h"
#include "utilities/binary_reader.h"
#include "utilities/binary_writer.h"

namespace hyxel::tool {

namespace {

// How one source value becomes PLY bytes.
enum class Encoding {
  Copy,      // the value's own bytes: PLY has a type of the same size
  Int32,     // a 64-bit integer whose values all fit an int
  UInt32,    // ... fit a uint
  Double,    // ... are exact as doubles
  HighWord,  // a 64-bit integer past 2^53: its upper 32 bits ...
  LowWord,   // ... and its lower 32 bits, as two properties
};

// One output column. `base` points at the value of particle 0 inside the table's data and `stride`
// leads to the next particle, so nothing is owned and the table must outlive the property.
struct PlyProperty {
  std::string name;
  const char* type;
  const std::byte* base;
  std::size_t stride;
  // Read only by the Double encoding; the other encodings work on the raw bytes.
  ValueType source;
  Encoding encoding;
  std::size_t size;  // bytes written
};

// Names the PLY type with the same size as the source, which is what lets Copy move bytes
// unchanged. The default serves Float32; Properties sends 64-bit integers elsewhere before calling
// this.
const char* PlyType(ValueType type) {
  switch (type) {
    case ValueType::Int8:
      return "char";
    case ValueType::UInt8:
      return "uchar";
    case ValueType::Int16:
      return "short";
    case ValueType::UInt16:
      return "ushort";
    case ValueType::Int32:
      return "int";
    case ValueType::UInt32:
      return "uint";
    case ValueType::Float64:
      return "double";
    default:
      return "float";
  }
}

// PLY has no 64-bit integers: the narrowest type that holds every value of the column.
Encoding WideIntegerEncoding(const ParticleTable& table, const ParticleField& field,
                             std::size_t component) {
  constexpr double kExactDouble = 9007199254740992.0;  // 2^53
  // Each candidate holds until a value rules it out, so an empty table ends as Int32.
  bool int32 = true, uint32 = true, exact = true;
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::byte* v = field.Value(i, component);
    if (field.type == ValueType::Int64) {
      const std::int64_t x = LoadLittleEndian<std::int64_t>(v);
      // Ranges are tested over the whole column because PLY declares one type for all rows. A
      // column of 0 and 3000000000 rules out int but keeps uint; adding -1 rules out uint as well.
      int32 = int32 && x >= std::numeric_limits<std::int32_t>::min() &&
              x <= std::numeric_limits<std::int32_t>::max();
      uint32 = uint32 && x >= 0 && x <= std::numeric_limits<std::uint32_t>::max();
      exact = exact && std::abs(static_cast<double>(x)) <= kExactDouble;
    } else {
      const std::uint64_t x = LoadLittleEndian<std::uint64_t>(v);
      int32 = int32 && x <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
      uint32 = uint32 && x <= std::numeric_limits<std::uint32_t>::max();
      exact = exact && static_cast<double>(x) <= kExactDouble;
    }
  }
  // Tried in this order, so a column that fits both int and uint becomes int. HighWord stands for
  // the pair of words, and Properties adds the second property.
  if (int32) return Encoding::Int32;
  if (uint32) return Encoding::UInt32;
  return exact ? Encoding::Double : Encoding::HighWord;
}

// Lists the columns in file order. Write uses this one list for both header and rows, which keeps
// the declared layout and the bytes in step.
std::vector<PlyProperty> Properties(const ParticleTable& table) {
  std::vector<PlyProperty> properties;
  for (const ParticleField& field : table.fields) {
    for (std::size_t k = 0; k < field.components(); ++k) {
      // The address for particle 0; Write adds i * stride to reach particle `i`.
      const std::byte* base = field.Value(0, k);
      const bool wide = field.type == ValueType::Int64 || field.type == ValueType::UInt64;
      const std::string& name = field.columns[k];
      if (!wide) {
        properties.push_back({name, PlyType(field.type), base, field.stride, field.type,
                              Encoding::Copy, ValueSize(field.type)});
        continue;
      }
      // Decided per component, so two components of one field may get different types.
      switch (WideIntegerEncoding(table, field, k)) {
        case Encoding::Int32:
          properties.push_back({name, "int", base, field.stride, field.type, Encoding::Int32, 4});
          break;
        case Encoding::UInt32:
          properties.push_back({name, "uint", base, field.stride, field.type, Encoding::UInt32, 4});
          break;
        case Encoding::Double:
          properties.push_back(
              {name, "double", base, field.stride, field.type, Encoding::Double, 8});
          break;
        default:
          // The high word keeps the sign of the source, the low word is unsigned, and the value is
          // high * 2^32 + low. For example 18014398509481989 becomes 4194304 and 5, and
          // -18014398509481984 becomes -4194304 and 0.
          properties.push_back({name + "_high", field.type == ValueType::Int64 ? "int" : "uint",
                                base, field.stride, field.type, Encoding::HighWord, 4});
          properties.push_back(
              {name + "_low", "uint", base, field.stride, field.type, Encoding::LowWord, 4});
      }
    }
  }
  return properties;
}

// Writes exactly p.size bytes at `out`; Write advances by that same size.
void Encode(const PlyProperty& p, const std::byte* value, unsigned char* out) {
  // Loads eight bytes, so it is called only in the cases for 64-bit sources. Calling it for a
  // narrower field would read past the value.
  const auto bits = [&] { return LoadLittleEndian<std::uint64_t>(value); };
  switch (p.encoding) {
    case Encoding::Copy:
      std::memcpy(out, value, p.size);
      return;
    case Encoding::Int32:
    case Encoding::UInt32:
    case Encoding::LowWord: {
      // Keeping the low 32 bits is enough for all three. A 64-bit -2 is FFFFFFFFFFFFFFFE, and its
      // lower half FFFFFFFE is -2 again when read as an int.
      const auto word = static_cast<std::uint32_t>(bits());
      std::memcpy(out, &word, 4);
      return;
    }
    case Encoding::HighWord: {
      // The shift is on unsigned bits, so the sign bit of a negative source lands on top of the
      // word unchanged.
      const auto word = static_cast<std::uint32_t>(bits() >> 32);
      std::memcpy(out, &word, 4);
      return;
    }
    case Encoding::Double: {
      const double d = ValueAsDouble(p.source, value);
      std::memcpy(out, &d, 8);
      return;
    }
  }
}

class ParticlePlyConverter : public ParticleConverter {
 public:
  std::string_view extension() const override { return "ply"; }
  std::string_view description() const override {
    return "binary little-endian PLY, one vertex per particle with every attribute";
  }

 protected:
  bool Write(const ParticleTable& table, const std::string& output, const ConvertOptions&,
             std::string& error) const override {
    const std::vector<PlyProperty> properties = Properties(table);
    std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                         std::to_string(table.count) + "\n";
    std::size_t rowSize = 0;
    for (const PlyProperty& p : properties) {
      header += std::string("property ") + p.type + " " + p.name + "\n";
      // Rows are packed without padding: three floats and an id stored as int make 12 + 4 = 16
      // bytes.
      rowSize += p.size;
    }
    header += "end_header\n";
    return WriteAtomically(output, error, [&](BinaryWriter& w) {
      w.WriteBytes(header.data(), header.size());
      std::vector<unsigned char> row(rowSize);
      // Ends early once a write has failed, and WriteAtomically turns that into the error.
      for (std::size_t i = 0; i < table.count && w.ok(); ++i) {
        unsigned char* at = row.data();
        for (const PlyProperty& p : properties) {
          // `at` moves by the size of each property, so the bytes follow the header's order.
          Encode(p, p.base + i * p.stride, at);
          at += p.size;
        }
        w.WriteBytes(row.data(), row.size());
      }
    });
  }
};

}  // namespace

HYXEL_REGISTER_CONVERTER(ParticlePlyConverter);

}  // namespace hyxel::tool
