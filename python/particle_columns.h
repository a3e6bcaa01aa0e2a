#pragma once
// Particle frames read for a few of their fields: each chosen column a contiguous array of
// its own, what a viewer hands on without another copy. The load of a particle BIN frame's
// columns touches no Python object, so that a thread of the module's own can do it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_columns.h"
#include "formats/sequence_type.h"
#include "python/particle_frames.h"

namespace hyxel::python {

// The chosen columns of a particle BIN frame, or why they did not load.
struct LoadedBinColumns {
  std::unique_ptr<BinParticleFile> record;
  BinParticleColumns columns;
  std::string reason;  // empty when loaded

  LoadedBinColumns() = default;
  LoadedBinColumns(const LoadedBinColumns&) = delete;
  LoadedBinColumns& operator=(const LoadedBinColumns&) = delete;
  ~LoadedBinColumns() { FreeBinParticleColumns(columns); }
};

// Vector columns by name, each with the 3x3 matrix (rows) its values are multiplied by.
using ColumnTransforms = std::optional<pybind11::dict>;

// The fields of these names with their transforms; ValueError naming the known fields for
// any other name, and for a transform of a field not asked for or not a vector, or not 3x3.
std::vector<BinColumnRequest> BinColumnRequests(const std::vector<std::string>& names,
                                                const ColumnTransforms& transforms);
// Reads without the GIL (touches no Python object).
std::shared_ptr<LoadedBinColumns> LoadBinColumns(const std::string& path, float percent,
                                                 const std::vector<BinColumnRequest>& fields);
// The frame over the loaded columns (which the arrays keep alive); hyxel.FormatError
// naming the file when they did not load.
ParticleFrame BinColumnsFrame(const std::string& path, std::shared_ptr<LoadedBinColumns> loaded);

// The frame at `path` with only the columns named in `fields`. Particle BIN frames take
// those fields from the records without decoding the rest (an unknown field name raises
// ValueError); proxy and HXC frames are read whole and keep the named columns that they
// hold. Each column named in `transforms` is multiplied by its matrix. Without the GIL while
// the file is read; hyxel.FormatError as ReadParticleFrameAt.
ParticleFrame ReadParticleColumnsAt(const std::string& path, SequenceType type, float percent,
                                    const std::vector<std::string>& fields,
                                    const ColumnTransforms& transforms = std::nullopt);

}  // namespace hyxel::python
