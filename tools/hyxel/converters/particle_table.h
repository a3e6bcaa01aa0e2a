#pragma once
// One particle frame as named, typed fields over the loaded particles, the common input of
// the particle converters. The fields point into the frame the table owns (no copy of the
// values), with position first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/particles/particle_file.h"
#include "tools/hyxel/converter.h"

namespace hyxel::tool {

enum class ValueType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64 };

std::size_t ValueSize(ValueType type);

struct ParticleField {
  std::string name;  // as the file names it: "position", "velocity", "id"
  ValueType type = ValueType::Float32;
  std::vector<std::string> columns;  // one plain name per component: "x", "velocity_x"
  const std::byte* base = nullptr;   // component 0 of particle 0
  std::size_t stride = 0;            // bytes from one particle's value to the next's

  std::size_t components() const { return columns.size(); }
  const std::byte* Value(std::size_t particle, std::size_t component) const {
    return base + particle * stride + component * ValueSize(type);
  }
};

struct ParticleTable {
  std::int32_t sequenceType = 0;
  std::size_t count = 0;                // loaded particles
  std::vector<ParticleField> fields;    // fields[0] is the position
  std::unique_ptr<ParticleFile> frame;  // owns the values the fields point into
  std::vector<std::byte> owned;         // scaled or zero positions when the frame has none
};

// Reads a particle frame with the options' percentage and scales its positions. False with
// the reader's reason in `error`.
bool ReadParticleTable(const std::string& path, std::int32_t sequenceType,
                       const ConvertOptions& options, ParticleTable& table, std::string& error);

// A file's name for a field as a column name: letters and digits kept, every other byte
// "_"; "channel<index>" for an empty name.
std::string PlainColumnName(const std::string& name, std::size_t index);

// Reads a value of any type as a double (64-bit integers beyond 2^53 round).
double ValueAsDouble(ValueType type, const std::byte* value);

// A base for converters of particle frames: reads the table, then writes it.
class ParticleConverter : public FrameConverter {
 public:
  bool Reads(std::int32_t sequenceType) const override;
  bool Convert(const std::string& input, std::int32_t sequenceType, const std::string& output,
               const ConvertOptions& options, ConvertReport& report) const override;
  // Writes a table read elsewhere (the writer module gets its tables from `hyxel`).
  bool WriteTable(const ParticleTable& table, const std::string& output,
                  const ConvertOptions& options, std::string& error) const {
    return Write(table, output, options, error);
  }

 protected:
  // Writes the table to `output`; false with `error` set.
  virtual bool Write(const ParticleTable& table, const std::string& output,
                     const ConvertOptions& options, std::string& error) const = 0;
};

}  // namespace hyxel::tool
