// Reading a particle frame and printing its records for `hyxel`.

#include "tools/hyxel/formats/particle_view.h"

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

std::unique_ptr<ParticleFile> ReadParticleFrameFor(const std::string& path, std::int32_t type,
                                                   const InspectOptions& options,
                                                   InspectResult& result) {
  // The type is given by the calling format and not worked out here. The callers cast the returned
  // handle to the reader class of that type, so the two have to agree.
  auto handle = OpenParticleFile(path, false, type);
  if (handle == nullptr) {
    result.error = "cannot open the file";
    return nullptr;
  }
  // Anything but 1 is a failure, and the reason has to be fetched before the return destroys the
  // handle.
  if (ReadParticleFrame(handle.get(), options.percent) != 1) {
    result.error = ParticleFileError(handle.get());
    return nullptr;
  }
  // The file is closed here, yet the handle is returned and AddHandleView and the formats still
  // read the loaded particles from it.
  CloseParticleFile(handle.get());
  result.ok = true;
  return handle;
}

void AddHandleView(const ParticleFile& handle, const InspectOptions& options, Json& document) {
  const std::int32_t loaded = LoadedParticleCount(&handle);
  document["loadedCount"] = loaded;
  // Depends on `properties` alone, not on `records`, so the two lists are chosen separately.
  // "loadedCount" is written in both cases.
  if (!options.properties) return;
  Json properties = Json::array();
  // The bound is the number of loaded particles, so each index passed to the handle below belongs
  // to a loaded one.
  const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(loaded));
  for (std::size_t i = 0; i < shown; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    float position[3];
    ParticlePosition(&handle, index, position);
    Json entry = {
        {"index", index}, {"id", ParticleId(&handle, index)}, {"position", FloatsJson(position)}};
    // Property codes start at 1 and the name table at 0, hence `code - 1`: code 1 is
    // "velocitySquared" and code 14 is "vorticitySquared". A change to the codes has to keep the
    // table in the same order.
    for (std::int32_t code = 1; code <= kParticlePropertyCount; ++code) {
      entry[kPropertyNames[code - 1]] = FloatJson(ParticlePropertyValue(&handle, index, code));
    }
    properties.push_back(std::move(entry));
  }
  document["properties"] = std::move(properties);
}

}  // namespace hyxel::tool
