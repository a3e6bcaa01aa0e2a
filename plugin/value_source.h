#pragma once
// The per-channel choice of the value the importer hands to the particle system: the value
// stored in the frame file (mode 0), a custom value (mode 1) or the zero of its kind (mode 2).

#include <array>
#include <cstdint>

#include "plugin/host_container.h"
#include "plugin/host_types.h"

namespace hyxel {

enum ValueKind : std::int32_t { VALUE_VECTOR = 0, VALUE_INTEGER = 1, VALUE_REAL = 2 };

enum ValueMode : std::int32_t { MODE_FILE = 0, MODE_CUSTOM = 1, MODE_ZERO = 2 };

struct ValueSource {
  std::int32_t kind = VALUE_VECTOR;
  std::int32_t mode = MODE_FILE;
  float vector[3] = {};  // custom value of a vector source
  std::int32_t integer = 0;
  float real = 0.0f;
};

// The fifteen channels that have a source, in their fixed order.
enum SourceIndex : std::int32_t {
  SOURCE_VELOCITY,
  SOURCE_FORCE,
  SOURCE_VORTICITY,
  SOURCE_NORMAL,
  SOURCE_TEXTURE,
  SOURCE_NEIGHBORS,
  SOURCE_INFOBIT,
  SOURCE_AGE,
  SOURCE_ISOLATION,
  SOURCE_VISCOSITY,
  SOURCE_DENSITY,
  SOURCE_PRESSURE,
  SOURCE_MASS,
  SOURCE_TEMPERATURE,
  SOURCE_ID,
  kSourceCount
};

using ValueSources = std::array<ValueSource, kSourceCount>;

// Kind, mode parameter and value parameter of source `index`; the value parameter follows
// its mode parameter.
std::int32_t SourceKind(std::int32_t index);
constexpr std::int32_t SourceModeParameter(std::int32_t index) {
  return 1018 + 2 * index;
}
constexpr std::int32_t SourceValueParameter(std::int32_t index) {
  return SourceModeParameter(index) + 1;
}

// Fifteen sources of the right kinds, mode 0 and value zero.
ValueSources DefaultSources();
// Writes every source's mode and value (vectors as three doubles).
void WriteSources(HostContainer& container, const ValueSources& sources);
// Reads every mode and value back (vectors stored as three floats).
void ReadSources(const HostContainer& container, ValueSources& sources);

// Any mode other than 0 and 1 gives the zero of the kind.
inline HostVector SelectVector(const ValueSource& source, const float file[3]) {
  if (source.mode == MODE_FILE) return {file[0], file[1], file[2]};
  if (source.mode == MODE_CUSTOM) return {source.vector[0], source.vector[1], source.vector[2]};
  return {};
}

inline std::int32_t SelectInteger(const ValueSource& source, std::int32_t file) {
  return source.mode == MODE_FILE ? file : source.mode == MODE_CUSTOM ? source.integer : 0;
}

inline float SelectReal(const ValueSource& source, float file) {
  return source.mode == MODE_FILE ? file : source.mode == MODE_CUSTOM ? source.real : 0.0f;
}

}  // namespace hyxel
