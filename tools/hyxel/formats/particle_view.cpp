// Reading a particle frame and printing its records for `hyxel`.

#include "tools/hyxel/formats/particle_view.h"

#include "tools/hyxel/record_writer.h"

namespace hyxel::tool {

namespace {

// Names of the ParticleProperty codes 1 to 14, as the properties are shown. The vector
// properties answer their squared length, and their names say so.
constexpr const char* kPropertyNames[kParticlePropertyCount] = {
    "velocitySquared", "normalSquared", "forceSquared", "textureU",         "textureV",
    "neighbors",       "age",           "isolation",    "viscosity",        "density",
    "pressure",        "mass",          "temperature",  "vorticitySquared",
};

}  // namespace

// Takes the handle through open, read and close, and sets `result.ok` only once all three steps
// are behind it. Each early return drops the unique_ptr, so the handle is destroyed there.
std::unique_ptr<ParticleFile> ReadParticleFrameFor(const std::string& path, std::int32_t type,
                                                   const InspectOptions& options,
                                                   InspectResult& result) {
  auto handle = OpenParticleFile(path, false, type);
  if (handle == nullptr) {
    result.error = "cannot open the file";
    return nullptr;
  }
  // Any answer other than 1 is a failure. The reason is kept in the handle, so it is fetched
  // before the return destroys it.
  if (ReadParticleFrame(handle.get(), options.percent) != 1) {
    result.error = ParticleFileError(handle.get());
    return nullptr;
  }
  // Closing comes before the handle is returned: callers still take the loaded records and counts
  // from it afterwards.
  CloseParticleFile(handle.get());
  result.ok = true;
  return handle;
}

void AddHandleView(const ParticleFile& handle, const InspectOptions& options,
                   InspectResult& result) {
  const std::int32_t loaded = LoadedParticleCount(&handle);
  result.document["loadedCount"] = loaded;
  if (!options.properties) return;
  // "loadedCount" above keeps the full count; only the length of the stream follows the options.
  const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(loaded));
  result.AddStream("properties", shown, [&handle](std::size_t i, RecordWriter& w) {
    const auto index = static_cast<std::int32_t>(i);
    float position[3];
    ParticlePosition(&handle, index, position);
    w.Int("index", index);
    w.Int("id", ParticleId(&handle, index));
    w.Floats("position", position);
    // Property codes start at 1 and the names at index 0: code 1 takes kPropertyNames[0],
    // "velocitySquared", and code 14 takes kPropertyNames[13], "vorticitySquared".
    for (std::int32_t code = 1; code <= kParticlePropertyCount; ++code) {
      w.Float(kPropertyNames[code - 1], ParticlePropertyValue(&handle, index, code));
    }
  });
}

}  // namespace hyxel::tool
