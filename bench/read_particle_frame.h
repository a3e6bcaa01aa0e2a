#pragma once
// One whole read of a particle BIN frame through the format reader: the baseline of the
// benchmarks that drive the importer.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "formats/particles/particle_file.h"

namespace hyxel::bench {

// Opens, reads (every particle), closes and frees the frame; false when it did not read.
inline bool ReadWholeParticleFrame(const std::string& path) {
  auto handle = OpenParticleFile(path, false, SEQ_PARTICLE_BIN);
  if (handle == nullptr || ReadParticleFrame(handle.get(), 100.0f) != 1) return false;
  CloseParticleFile(handle.get());
  benchmark::DoNotOptimize(LoadedParticleCount(handle.get()));
  FreeParticleFile(std::move(handle));
  return true;
}

}  // namespace hyxel::bench
