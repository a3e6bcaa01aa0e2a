// The choice of the value each particle channel hands over.

#include "plugin/value_source.h"

namespace hyxel {

std::int32_t SourceKind(std::int32_t index) {
  // Relies on the enum order: the vector channels come first, from SOURCE_VELOCITY at 0 to
  // SOURCE_TEXTURE at 4.
  if (index <= SOURCE_TEXTURE) return VALUE_VECTOR;
  if (index == SOURCE_NEIGHBORS || index == SOURCE_INFOBIT || index == SOURCE_ID) {
    return VALUE_INTEGER;
  }
  return VALUE_REAL;
}

ValueSources DefaultSources() {
  ValueSources sources;
  // WriteSources and ReadSources switch on the kind set here, and neither changes it.
  for (std::int32_t i = 0; i < kSourceCount; ++i) sources[i].kind = SourceKind(i);
  return sources;
}

void WriteSources(HostContainer& container, const ValueSources& sources) {
  for (std::int32_t i = 0; i < kSourceCount; ++i) {
    const ValueSource& source = sources[i];
    // Each source takes two neighbouring ids: source 5 has its mode at 1018 + 2 * 5 = 1028 and its
    // value at 1029.
    container.SetInt32(SourceModeParameter(i), source.mode);
    const std::int32_t id = SourceValueParameter(i);
    switch (source.kind) {
      case VALUE_VECTOR:
        container.SetVector(id, {source.vector[0], source.vector[1], source.vector[2]});
        break;
      case VALUE_INTEGER:
        container.SetInt32(id, source.integer);
        break;
      default:
        container.SetReal(id, source.real);
        break;
    }
  }
}

// `sources` must already carry its kinds, as DefaultSources sets them: the kind picks the getter
// and is not stored in the container.
void ReadSources(const HostContainer& container, ValueSources& sources) {
  for (std::int32_t i = 0; i < kSourceCount; ++i) {
    ValueSource& source = sources[i];
    source.mode = container.GetInt32(SourceModeParameter(i), MODE_FILE);
    const std::int32_t id = SourceValueParameter(i);
    switch (source.kind) {
      case VALUE_VECTOR: {
        const HostVector v = container.GetVector(id);
        // The container keeps vectors as doubles, so digits beyond float precision are lost here.
        source.vector[0] = static_cast<float>(v.x);
        source.vector[1] = static_cast<float>(v.y);
        source.vector[2] = static_cast<float>(v.z);
        break;
      }
      case VALUE_INTEGER:
        source.integer = container.GetInt32(id);
        break;
      default:
        source.real = static_cast<float>(container.GetReal(id));
        break;
    }
  }
}

}  // namespace hyxel
