#pragma once
// Particle frames read for a few of their fields: each chosen column a contiguous array of
// its own, what a viewer hands on without another copy.

#include <string>
#include <vector>

#include "formats/sequence_type.h"
#include "python/particle_frames.h"

namespace hyxel::python {

// The frame at `path` with only the columns named in `fields`. Particle BIN frames take
// those fields from the records without decoding the rest (an unknown field name raises
// ValueError); proxy and HXC frames are read whole and keep the named columns that they
// hold. Without the GIL while the file is read; hyxel.FormatError as ReadParticleFrameAt.
ParticleFrame ReadParticleColumnsAt(const std::string& path, SequenceType type, float percent,
                                    const std::vector<std::string>& fields);

}  // namespace hyxel::python
