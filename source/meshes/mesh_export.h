#pragma once
// Writing one mesh BIN frame from a host polygon object: points as file positions, polygons
// as triangles, the weight maps and UV tag as the weight-and-texture chunk, the speed maps
// (or the motion to the next frame) as the velocity chunk.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_node.h"

namespace hyxel {

using FilePosition = std::array<float, 3>;

// The most weights per vertex an export writes: far more fluids than a simulation meets at a
// surface, and small enough that a frame's weights (vertices x count floats) stay in memory.
inline constexpr std::int32_t kMaxMeshWeightCount = 1024;

struct MeshFrameOptions {
  bool writeWeights = false;
  std::int32_t weightCount = 1;  // N: N - 1 weights are stored per vertex
  bool writeVelocity = false;
  // With velocity from motion: the points at the next frame in file units, else null.
  const std::vector<FilePosition>* nextPositions = nullptr;
  std::int32_t fps = 25;  // of the document stepped; above 0
};

// The object's points times 0.01 as floats.
std::vector<FilePosition> FilePositions(HostNode object);

// The number of vertex maps of `object` whose names begin with "HX_Mesh_Weight".
std::int32_t CountWeightMaps(const HostNode& object);

// Writes `object` to `path`; answers "" or why the file was not written (an existing file
// then stays as it was).
std::string WriteMeshFrame(HostNode object, const MeshFrameOptions& options,
                           const std::string& path);

}  // namespace hyxel
