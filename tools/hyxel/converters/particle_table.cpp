/*
 * Loads a particle frame of one of three formats and describes it as a list of typed, strided
 * fields that converters can walk without knowing the format. ReadParticleTable opens, reads and
 * closes the file, adds the fields for its type, makes the column names unique and then scales the
 * positions if asked. The fields are mostly raw pointers into the frame, so the table must keep
 * the frame alive while they are used. Positions that are scaled or filled in live in the table's
 * own byte buffer instead. ParticleConverter runs this sequence and hands the finished table to
 * the Write of a derived class.
 */
#include "tools/hyxel/converters/particle_table.h"

#include <cstddef>
#include <cstring>
#include <set>

#include "formats/particles/bin_particle_reader.h"
#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_reader.h"
#include "formats/particles/proxy_particle_reader.h"
#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

// Four suffixes are enough, as ChannelLayout gives at most four components.
constexpr const char* kSuffixes[] = {"_x", "_y", "_z", "_w"};

// A single value keeps the plain name, while a vector gets one suffix per component: "velocity"
// with 3 components gives velocity_x, velocity_y and velocity_z.
std::vector<std::string> ComponentColumns(const std::string& name, std::size_t components) {
  if (components == 1) return {name};
  std::vector<std::string> columns;
  for (std::size_t k = 0; k < components; ++k) columns.push_back(name + kSuffixes[k]);
  return columns;
}

// Describes one member of an array of records without copying it: the base is the member's place
// in the first record and the stride is the size of a whole record. An empty vector may have a
// null data pointer, which is kept null instead of having the offset added. The vector must not be
// resized while the field is in use.
template <typename Record>
ParticleField Field(const std::vector<Record>& records, std::size_t offset, ValueType type,
                    std::string name, std::vector<std::string> columns) {
  const auto* base = reinterpret_cast<const std::byte*>(records.data());
  return {std::move(name), type, std::move(columns), base == nullptr ? nullptr : base + offset,
          sizeof(Record)};
}

// For members made of three floats whose columns take the usual suffixes.
template <typename Record>
ParticleField VectorField(const std::vector<Record>& records, std::size_t offset,
                          const std::string& name) {
  return Field(records, offset, ValueType::Float32, name, ComponentColumns(name, 3));
}

// The order of these calls is the order of the fields in the table. Position has to come first,
// because ScalePositions takes the first field. The types given here must match the members of
// BinParticle, since values are later read from raw bytes by that type alone.
void AddBinFields(const BinParticleFile& f, std::vector<ParticleField>& fields) {
  const auto& p = f.particles;
  using B = BinParticle;
  fields.push_back(
      Field(p, offsetof(B, position), ValueType::Float32, "position", {"x", "y", "z"}));
  fields.push_back(VectorField(p, offsetof(B, velocity), "velocity"));
  fields.push_back(VectorField(p, offsetof(B, force), "force"));
  fields.push_back(VectorField(p, offsetof(B, vorticity), "vorticity"));
  fields.push_back(Field(p, offsetof(B, normal), ValueType::Float32, "normal", {"nx", "ny", "nz"}));
  fields.push_back(Field(p, offsetof(B, neighbors), ValueType::Int32, "neighbors", {"neighbors"}));
  fields.push_back(Field(p, offsetof(B, texture), ValueType::Float32, "texture",
                         {"texture_u", "texture_v", "texture_w"}));
  fields.push_back(Field(p, offsetof(B, infobit), ValueType::UInt16, "infobit", {"infobit"}));
  const std::pair<std::size_t, const char*> scalars[] = {{offsetof(B, age), "age"},
                                                         {offsetof(B, isolation), "isolation"},
                                                         {offsetof(B, viscosity), "viscosity"},
                                                         {offsetof(B, density), "density"},
                                                         {offsetof(B, pressure), "pressure"},
                                                         {offsetof(B, mass), "mass"},
                                                         {offsetof(B, temperature), "temperature"}};
  // The scalars differ only in offset and name, so one loop adds them all as single-column floats.
  for (const auto& [offset, name] : scalars) {
    fields.push_back(Field(p, offset, ValueType::Float32, name, {name}));
  }
  fields.push_back(Field(p, offsetof(B, id), ValueType::Int64, "id", {"id"}));
}

// The same scheme as AddBinFields for a record with only position, velocity and id; position again
// goes first.
void AddProxyFields(const ProxyParticleFile& f, std::vector<ParticleField>& fields) {
  const auto& p = f.particles;
  using P = ProxyParticle;
  fields.push_back(
      Field(p, offsetof(P, position), ValueType::Float32, "position", {"x", "y", "z"}));
  fields.push_back(VectorField(p, offsetof(P, velocity), "velocity"));
  fields.push_back(Field(p, offsetof(P, id), ValueType::Int64, "id", {"id"}));
}

// The value type and component count of a channel type.
std::pair<ValueType, std::size_t> ChannelLayout(std::uint32_t type) {
  switch (type) {
    case CHANNEL_FLOAT3:
      return {ValueType::Float32, 3};
    case CHANNEL_DOUBLE3:
      return {ValueType::Float64, 3};
    case CHANNEL_FLOAT2:
      return {ValueType::Float32, 2};
    case CHANNEL_UINT64:
      return {ValueType::UInt64, 1};
    case CHANNEL_UINT16:
      return {ValueType::UInt16, 1};
    case CHANNEL_UINT8:
      return {ValueType::UInt8, 1};
    case CHANNEL_INT32:
      return {ValueType::Int32, 1};
    // A bool is exposed as a one-byte integer, so converters handle it as a number.
    case CHANNEL_BOOL:
      return {ValueType::Int8, 1};
    case CHANNEL_FLOAT:
      return {ValueType::Float32, 1};
    case CHANNEL_DOUBLE:
      return {ValueType::Float64, 1};
    default:
      return {ValueType::Float32, 4};  // CHANNEL_FLOAT4
  }
}

// Two-component channels count as vectors too, so a float2 "position" is accepted by AddHxcFields
// and widened there to three components.
bool IsVectorChannel(std::uint32_t type) {
  return type == CHANNEL_FLOAT3 || type == CHANNEL_DOUBLE3 || type == CHANNEL_FLOAT2 ||
         type == CHANNEL_FLOAT4;
}

bool AddHxcFields(const HxcParticleFile& f, std::size_t count, ParticleTable& table,
                  std::string& error) {
  // The importer's position: the last "position" channel of a vector type.
  const HxcChannel* position = nullptr;
  // There is no break, so a later match replaces an earlier one. The pointer also identifies the
  // chosen channel in the last loop, which must skip that one only.
  for (const HxcChannel& c : f.channels) {
    if (c.name == "position" && IsVectorChannel(c.type)) position = &c;
  }
  for (const HxcChannel& c : f.channels) {
    // All channels are checked before any field points into them, since ParticleField::Value does
    // no bounds check. With 100 particles and 12-byte elements a channel needs at least 1200
    // bytes; extra bytes are accepted and ignored.
    if (c.data.size() < count * c.elementSize) {
      error = "channel \"" + c.name + "\" holds fewer values than the " + std::to_string(count) +
              " particles";
      return false;
    }
  }
  auto& fields = table.fields;
  // The fourth component is named position_w, while the first three keep the plain x, y and z used
  // for every other position.
  if (position != nullptr && position->type == CHANNEL_FLOAT4) {
    fields.push_back({"position",
                      ValueType::Float32,
                      {"x", "y", "z", "position_w"},
                      position->data.data(),
                      position->elementSize});
  } else if (position != nullptr && position->type != CHANNEL_FLOAT2) {
    // Only float3 and double3 reach this branch, so three columns always fit, and double positions
    // keep their full precision.
    const auto [type, components] = ChannelLayout(position->type);
    fields.push_back(
        {"position", type, {"x", "y", "z"}, position->data.data(), position->elementSize});
  } else {
    // No 3D position to point at: zeros, or a float2 position with z = 0.
    table.owned.assign(count * 3 * sizeof(float), std::byte{0});
    if (position != nullptr) {
      // Each particle takes 12 bytes in the owned buffer, so particle 2 starts at byte 24. The
      // buffer already has its final size, so the pointer stored in the field below stays valid.
      for (std::size_t i = 0; i < count; ++i) {
        float v[3] = {0, 0, 0};
        ChannelValueToVector(position->type, position->Element(i), v);
        std::memcpy(table.owned.data() + i * sizeof(v), v, sizeof(v));
      }
    }
    fields.push_back(
        {"position", ValueType::Float32, {"x", "y", "z"}, table.owned.data(), 3 * sizeof(float)});
  }
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    const HxcChannel& c = f.channels[i];
    // Compares addresses, not names, so another channel that is also called "position" is still
    // exported as an ordinary field.
    if (&c == position) continue;
    const auto [type, components] = ChannelLayout(c.type);
    // The field keeps the file's own name, and only its columns use the plain form. The channel's
    // index is passed so that an empty name still gives a usable column.
    const std::string plain = PlainColumnName(c.name, i);
    fields.push_back(
        {c.name, type, ComponentColumns(plain, components), c.data.data(), c.elementSize});
  }
  return true;
}

// Gives each column a name no other column has ("x_2" beside the position's "x").
void MakeColumnsUnique(std::vector<ParticleField>& fields) {
  // Names are handed out in field order, so the position's columns keep theirs and later ones give
  // way. Three columns called "a" become a, a_2 and a_3. The search also steps past a suffixed
  // name that is already taken, so a renamed column cannot cause a new clash.
  std::set<std::string> taken;
  for (ParticleField& field : fields) {
    for (std::string& column : field.columns) {
      std::string name = column;
      for (int n = 2; taken.count(name) != 0; ++n) name = column + "_" + std::to_string(n);
      column = name;
      taken.insert(name);
    }
  }
}

// Writes the scaled values tightly packed, particle by particle, whatever the stride of the
// source. T must be the field's own value type, and out must have room for count * components *
// sizeof(T) bytes. The product is formed in double and narrowed only at the end.
template <typename T>
void ScaleInto(const ParticleField& field, std::size_t count, double scale, std::byte* out) {
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < field.components(); ++k) {
      const T value = LoadLittleEndian<T>(field.Value(i, k));
      const T scaled = static_cast<T>(static_cast<double>(value) * scale);
      std::memcpy(out, &scaled, sizeof(T));
      out += sizeof(T);
    }
  }
}

// Replaces the position values by scaled copies the table owns.
void ScalePositions(ParticleTable& table, double scale) {
  // Relies on the position being the first field, which each of the three functions that add
  // fields ensures.
  ParticleField& position = table.fields.front();
  // The size of one packed position: 12 bytes for three floats, 24 for three doubles.
  const std::size_t valueBytes = position.components() * ValueSize(position.type);
  // A separate buffer is needed because the position may already point into table.owned, which
  // must stay intact until every value has been read.
  std::vector<std::byte> scaled(table.count * valueBytes);
  if (position.type == ValueType::Float64) {
    ScaleInto<double>(position, table.count, scale, scaled.data());
  } else {
    ScaleInto<float>(position, table.count, scale, scaled.data());
  }
  // The old buffer is released by this move, so the base and stride must be updated with it. The
  // stride changes from the size of the source record to that of a packed position.
  table.owned = std::move(scaled);
  position.base = table.owned.data();
  position.stride = valueBytes;
}

}  // namespace

// Works byte by byte with explicit ranges, so the result does not depend on the locale: "my field"
// becomes my_field, and a two-byte UTF-8 letter becomes two underscores. Different names can end
// up equal, such as "a b" and "a-b", which MakeColumnsUnique sorts out afterwards.
std::string PlainColumnName(const std::string& name, std::size_t index) {
  std::string plain;
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    plain += keep ? c : '_';
  }
  return plain.empty() ? "channel" + std::to_string(index) : plain;
}

std::size_t ValueSize(ValueType type) {
  switch (type) {
    case ValueType::Int8:
    case ValueType::UInt8:
      return 1;
    case ValueType::Int16:
    case ValueType::UInt16:
      return 2;
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::Float32:
      return 4;
    // Covers the three 8-byte types: Int64, UInt64 and Float64.
    default:
      return 8;
  }
}

// The type must be the one the bytes were stored with, because it decides both how many bytes are
// read and how they are interpreted.
double ValueAsDouble(ValueType type, const std::byte* value) {
  switch (type) {
    case ValueType::Int8:
      return LoadLittleEndian<std::int8_t>(value);
    case ValueType::UInt8:
      return LoadLittleEndian<std::uint8_t>(value);
    case ValueType::Int16:
      return LoadLittleEndian<std::int16_t>(value);
    case ValueType::UInt16:
      return LoadLittleEndian<std::uint16_t>(value);
    case ValueType::Int32:
      return LoadLittleEndian<std::int32_t>(value);
    case ValueType::UInt32:
      return LoadLittleEndian<std::uint32_t>(value);
    case ValueType::Int64:
      return static_cast<double>(LoadLittleEndian<std::int64_t>(value));
    case ValueType::UInt64:
      return static_cast<double>(LoadLittleEndian<std::uint64_t>(value));
    case ValueType::Float32:
      return LoadLittleEndian<float>(value);
    case ValueType::Float64:
      return LoadLittleEndian<double>(value);
  }
  return 0.0;
}

bool ReadParticleTable(const std::string& path, std::int32_t sequenceType,
                       const ConvertOptions& options, ParticleTable& table, std::string& error) {
  // Clears whatever an earlier read left in the table, so fields are not added to old ones that
  // point into a frame about to be replaced.
  table = ParticleTable();
  table.sequenceType = sequenceType;
  table.frame = OpenParticleFile(path, false, sequenceType);
  if (table.frame == nullptr) {
    error = "cannot open the file";
    return false;
  }
  if (ReadParticleFrame(table.frame.get(), options.percent) != 1) {
    error = ParticleFileError(table.frame.get());
    return false;
  }
  // Only the file is closed here; the loaded particles are still used through table.frame, which
  // is why the table holds on to it.
  CloseParticleFile(table.frame.get());
  table.count = static_cast<std::size_t>(LoadedParticleCount(table.frame.get()));
  const ParticleFile& frame = *table.frame;
  // The frame's type decides which reader class the cast assumes. Anything that is neither BIN nor
  // PXY is taken as HXC, which matches the three types ParticleConverter::Reads lets through. Only
  // the HXC path can fail, as its channels are sized separately.
  if (frame.Type() == SEQ_PARTICLE_BIN) {
    AddBinFields(static_cast<const BinParticleReader&>(frame).record(), table.fields);
  } else if (frame.Type() == SEQ_PARTICLE_PXY) {
    AddProxyFields(static_cast<const ProxyParticleReader&>(frame).record(), table.fields);
  } else if (!AddHxcFields(static_cast<const HxcParticleReader&>(frame).record(), table.count,
                           table, error)) {
    return false;
  }
  MakeColumnsUnique(table.fields);
  // With a scale of exactly 1 the position is left where it is and no copy is made. Other fields,
  // such as velocity, are not scaled.
  if (options.scale != 1.0) ScalePositions(table, options.scale);
  return true;
}

bool ParticleConverter::Reads(std::int32_t sequenceType) const {
  return sequenceType == SEQ_PARTICLE_BIN || sequenceType == SEQ_PARTICLE_PXY ||
         sequenceType == SEQ_PARTICLE_HXC;
}

bool ParticleConverter::Convert(const std::string& input, std::int32_t sequenceType,
                                const std::string& output, const ConvertOptions& options,
                                ConvertReport& report) const {
  // The table lives until Write has returned, which keeps the field pointers valid during the
  // whole write.
  ParticleTable table;
  if (!ReadParticleTable(input, sequenceType, options, table, report.error)) {
    // The reader's reason does not name the file, so the input path is put in front of it. An
    // error from Write is passed on unchanged.
    report.error = input + ": " + report.error;
    return false;
  }
  report.count = table.count;
  report.unit = "particles";
  return Write(table, output, options, report.error);
}

}  // namespace hyxel::tool
