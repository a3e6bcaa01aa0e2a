// Particles as a particle BIN frame: version 12, or with --version an older one (9 or 11,
// 32-bit ids). A BIN input keeps its header; proxy and HXC frames fill the fields they hold
// and leave the others zero.

#include <algorithm>
#include <limits>
#include <string>

#include "formats/particles/bin_particle_reader.h"
#include "tools/hyxel/converters/particle_table.h"
#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

// The table field holding a BIN field: the same name, or HXC's name for it.
const ParticleField* FindField(const ParticleTable& table, std::string_view name) {
  // The first match wins. The answer points into table.fields, so it holds only while the table
  // lives and its field list stays unchanged.
  for (const ParticleField& field : table.fields) {
    if (field.name == name) return &field;
  }
  // The lookup starts again under the other spelling. It goes one level deep at most, because
  // "neighbor" no longer equals "neighbors"; a table with neither name ends in null.
  if (name == "neighbors") return FindField(table, "neighbor");
  return nullptr;
}

// The table fields that fill the BIN fields, found once per frame.
struct BinSources {
  // Null marks a field the table does not hold; the copy helpers test for it, so no caller has to.
  const ParticleField *position, *velocity, *force, *vorticity, *normal, *neighbors, *texture,
      *infobit, *age, *isolation, *viscosity, *density, *pressure, *mass, *temperature, *id;

  explicit BinSources(const ParticleTable& t)
      : position(FindField(t, "position")),
        velocity(FindField(t, "velocity")),
        force(FindField(t, "force")),
        vorticity(FindField(t, "vorticity")),
        normal(FindField(t, "normal")),
        neighbors(FindField(t, "neighbors")),
        texture(FindField(t, "texture")),
        infobit(FindField(t, "infobit")),
        age(FindField(t, "age")),
        isolation(FindField(t, "isolation")),
        viscosity(FindField(t, "viscosity")),
        density(FindField(t, "density")),
        pressure(FindField(t, "pressure")),
        mass(FindField(t, "mass")),
        temperature(FindField(t, "temperature")),
        id(FindField(t, "id")) {}
};

// Copies at most three components. With a null field `out` keeps its values, and a two-component
// field sets out[0] and out[1] and leaves out[2] alone.
void CopyVector(const ParticleField* field, std::size_t i, float (&out)[3]) {
  if (field == nullptr) return;
  for (std::size_t k = 0; k < 3 && k < field->components(); ++k) {
    out[k] = static_cast<float>(ValueAsDouble(field->type, field->Value(i, k)));
  }
}

// A scalar field, or the first component of a vector one.
void CopyScalar(const ParticleField* field, std::size_t i, float& out) {
  // A null field leaves `out` as it was.
  if (field != nullptr) out = static_cast<float>(ValueAsDouble(field->type, field->Value(i, 0)));
}

// Copies component 0 as an integer. The two 64-bit types are loaded directly, because a double has
// 53 bits of precision: 9007199254740993 would come back as 9007199254740992 and the particle
// would carry another id.
template <typename Integer>
void CopyInteger(const ParticleField* field, std::size_t i, Integer& out) {
  if (field == nullptr) return;
  const std::byte* v = field->Value(i, 0);
  switch (field->type) {
    case ValueType::Int64:
      out = static_cast<Integer>(LoadLittleEndian<std::int64_t>(v));
      break;
    case ValueType::UInt64:
      out = static_cast<Integer>(LoadLittleEndian<std::uint64_t>(v));
      break;
    default:
      // Integers of 32 bits or fewer pass through a double unchanged; a float source loses its
      // fraction, so 2.7 becomes 2.
      out = static_cast<Integer>(ValueAsDouble(field->type, v));
  }
}

// Builds the record of particle `i` for inputs without a BIN record. A member whose source is null
// keeps the value `p` starts with.
BinParticle ParticleFromTable(const BinSources& s, std::size_t i) {
  BinParticle p;
  CopyVector(s.position, i, p.position);
  CopyVector(s.velocity, i, p.velocity);
  CopyVector(s.force, i, p.force);
  CopyVector(s.vorticity, i, p.vorticity);
  CopyVector(s.normal, i, p.normal);
  CopyInteger(s.neighbors, i, p.neighbors);
  CopyVector(s.texture, i, p.texture);
  CopyInteger(s.infobit, i, p.infobit);
  CopyScalar(s.age, i, p.age);
  CopyScalar(s.isolation, i, p.isolation);
  CopyScalar(s.viscosity, i, p.viscosity);
  CopyScalar(s.density, i, p.density);
  CopyScalar(s.pressure, i, p.pressure);
  CopyScalar(s.mass, i, p.mass);
  CopyScalar(s.temperature, i, p.temperature);
  CopyInteger(s.id, i, p.id);
  return p;
}

// The BIN record of a BIN input; null for other formats.
const BinParticleFile* BinRecord(const ParticleTable& table) {
  // The downcast below is valid only for a BIN reader, so the type test must come first.
  if (table.frame->Type() != SEQ_PARTICLE_BIN) return nullptr;
  return &static_cast<const BinParticleReader&>(*table.frame).record();
}

class ParticleBinConverter : public ParticleConverter {
 public:
  std::string_view extension() const override { return "bin"; }
  std::string_view description() const override {
    return "particle BIN, version 12 or with --version 9 or 11";
  }

 protected:
  bool Write(const ParticleTable& table, const std::string& output, const ConvertOptions& options,
             std::string& error) const override {
    const std::int16_t version = options.binVersion.value_or(12);
    auto record = CreateBinParticleFile(output, error);
    if (record == nullptr) return false;
    const BinParticleFile* bin = BinRecord(table);
    // Only a BIN input has these header values to carry over. The version and the particle count
    // are left out here because both are set for the output further down.
    if (bin != nullptr) {
      const BinParticleFile& in = *bin;
      record->name = in.name;
      record->scale = in.scale;
      record->fluidType = in.fluidType;
      record->elapsedTime = in.elapsedTime;
      record->frame = in.frame;
      record->fps = in.fps;
      record->radius = in.radius;
      std::copy(std::begin(in.pressure), std::end(in.pressure), record->pressure);
      std::copy(std::begin(in.speed), std::end(in.speed), record->speed);
      std::copy(std::begin(in.temperature), std::end(in.temperature), record->temperature);
      std::copy(std::begin(in.emitterPosition), std::end(in.emitterPosition),
                record->emitterPosition);
      std::copy(std::begin(in.emitterRotation), std::end(in.emitterRotation),
                record->emitterRotation);
      std::copy(std::begin(in.emitterScale), std::end(in.emitterScale), record->emitterScale);
    }
    // The version comes from the options and not from the input, so a version 11 file converted
    // without the option is written as version 12.
    record->version = version;
    // A BIN input needs the sources too, for its position.
    const BinSources sources(table);
    record->particles.reserve(table.count);
    for (std::size_t i = 0; i < table.count; ++i) {
      if (bin != nullptr) {  // every field as read, the position as scaled
        // Takes the whole record, so row `i` of the table must be particle `i` of the BIN input.
        // Only the position is then replaced, with the table's value.
        record->particles.push_back(bin->particles[i]);
        CopyVector(sources.position, i, record->particles.back().position);
      } else {
        record->particles.push_back(ParticleFromTable(sources, i));
      }
      // Checked on the finished record, so ids from both branches pass the same test. With version
      // 11 an id of 3000000000 is refused, as it exceeds 2147483647; with version 12 it is kept.
      // The refusal returns before WriteBinParticleFile is called.
      const std::int64_t id = record->particles.back().id;
      if (version < 12 && (id < std::numeric_limits<std::int32_t>::min() ||
                           id > std::numeric_limits<std::int32_t>::max())) {
        error = output + ": particle " + std::to_string(i) + " has id " + std::to_string(id) +
                ", which a version " + std::to_string(version) +
                " file cannot hold (32-bit ids); write version 12";
        return false;
      }
    }
    // Guards the narrowing cast below: 2147483647 particles still fit the signed 32-bit count, one
    // more does not.
    if (table.count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      error = output + ": too many particles for one BIN frame";
      return false;
    }
    record->particleCount = static_cast<std::int32_t>(table.count);
    // Success is exactly 1; on any other answer the reason is taken from the record.
    if (WriteBinParticleFile(record.get()) != 1) {
      error = output + ": " + record->error;
      return false;
    }
    return true;
  }
};

}  // namespace

HYXEL_REGISTER_CONVERTER(ParticleBinConverter);

}  // namespace hyxel::tool
