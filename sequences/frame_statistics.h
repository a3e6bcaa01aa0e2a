#pragma once
// The health numbers of one frame file of a particle or mesh sequence: count, bounds,
// speeds, non-finite positions and velocities, repeated ids and the range of every other
// field or channel, taken in one pass over the frame's loaded data. `hyxel stats` and the
// Python module both read frames through this, so they answer the same numbers.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hyxel {

class ParticleFile;
class MeshHandle;

// Minimum, maximum and mean of the finite values of one quantity over a frame, and how many
// values were NaN or infinite. The three are NaN when no value was finite.
struct ValueRange {
  double min = std::numeric_limits<double>::quiet_NaN();
  double max = std::numeric_limits<double>::quiet_NaN();
  double mean = std::numeric_limits<double>::quiet_NaN();
  std::int64_t nonFinite = 0;
};

// A field of the particles or vertices other than position, velocity and id: a scalar by its
// value, a vector by its length. Named as the format names it ("density", an HXC channel's
// name, "weight_0" for a mesh BIN's first weight).
struct FieldStatistics {
  std::string name;
  ValueRange range;
};

struct FrameStatistics {
  std::int64_t count = 0;   // particles, or mesh vertices
  std::int64_t faces = -1;  // mesh faces; -1 for particles
  // Corners of the box around the finite positions; NaN when there is none.
  double boundsMin[3] = {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN()};
  double boundsMax[3] = {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN()};
  std::int64_t nonFinitePositions = 0;   // positions with a NaN or infinite component
  bool hasVelocity = false;              // the frame stores velocities
  ValueRange speed;                      // lengths of the finite velocities
  std::int64_t nonFiniteVelocities = 0;  // velocities with a NaN or infinite component
  // Particles whose id an earlier particle of the frame has; -1 when the frame stores no ids.
  std::int64_t repeatedIds = -1;
  std::vector<FieldStatistics> fields;
};

// True for the sequence types whose frames have statistics: particle BIN, proxy and HXC,
// mesh BIN and MD.
bool HasFrameStatistics(std::int32_t type);

// Reads `path` whole as a frame of sequence `type` and takes its statistics. Nullopt with
// `error` set to why when the file does not open or read (the reader's reason) or the type
// has no statistics.
std::optional<FrameStatistics> ReadFrameStatistics(const std::string& path, std::int32_t type,
                                                   std::string& error);

// The statistics of a frame already read.
FrameStatistics ParticleFrameStatistics(const ParticleFile& frame);
FrameStatistics MeshFrameStatistics(const MeshHandle& frame);

}  // namespace hyxel
