#pragma once
// Shared by the three particle formats of `hyxel info`, `dump` and `check`: reading a
// frame through the particle handle, and the view of each particle that the importer gets
// from the handle (`--properties`).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/particles/particle_file.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/json_text.h"

namespace hyxel::tool {

// Opens and reads `path` as a particle file of `type` with the options' percentage. Null,
// with `result.error` set, when the file does not open or read.
std::unique_ptr<ParticleFile> ReadParticleFrameFor(const std::string& path, std::int32_t type,
                                                   const InspectOptions& options,
                                                   InspectResult& result);

// Adds "loadedCount" and, with --properties, the stream "properties": for each shown
// particle its ParticleId, ParticlePosition and the 14 ParticlePropertyValue values, by name.
// `handle` must live as long as `result.source`.
void AddHandleView(const ParticleFile& handle, const InspectOptions& options,
                   InspectResult& result);

}  // namespace hyxel::tool
