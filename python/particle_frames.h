#pragma once
// Particle frames in Python: read_particles, the frame object it answers, and
// write_particles through the BIN writer.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "formats/sequence_type.h"

namespace hyxel {
struct BinParticleFile;
}

namespace hyxel::python {

// One loaded particle frame: its columns are views of the frame's records.
struct ParticleFrame {
  std::string format;
  std::string path;
  pybind11::dict header;
  std::int64_t count = 0;      // particles loaded
  std::int64_t fileCount = 0;  // particles the file holds
  pybind11::dict columns;
};

// Reads the frame at `path` in the given particle format with the load percentage,
// without the GIL while the file is read. Raises hyxel.FormatError with the reader's
// reason.
ParticleFrame ReadParticleFrameAt(const std::string& path, SequenceType type, float percent);

// The header of a particle BIN frame as a dict of its fields.
pybind11::dict BinHeaderDict(const BinParticleFile& record);

void RegisterParticleFrames(pybind11::module_& module);

}  // namespace hyxel::python
