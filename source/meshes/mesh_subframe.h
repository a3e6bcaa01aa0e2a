#pragma once
// Sub-frame evaluation of the mesh importer: which file frame a render's sub-frame samples
// show, and moving the built points along their velocities between two frames (motion blur).

#include <cstdint>

#include "formats/meshes/mesh_handle.h"
#include "plugin/host_node.h"
#include "plugin/value_source.h"

namespace hyxel {

// The render engine whose sub-frame samples come in threes around each half frame.
inline constexpr std::int32_t kThreeSampleRenderEngine = 1023342;

// What the importer remembers between the sub-frame samples of one render.
struct SubFrameBookkeeping {
  std::int32_t last = -1;  // the frame chosen last (-1: none yet)
  std::int32_t count = 0;
};

// Chooses the frame for a render sample at tf = time × fps of host frame `frame`, updating
// the bookkeeping. `startFrame` is the frame of the document's start time.
void ChooseRenderFrame(SubFrameBookkeeping& state, double tf, std::int32_t frame,
                       bool threeSampleEngine, std::int32_t startFrame);

// Whether the sample at tf shows the next frame, moving backward from it.
bool AdvancesToNextFrame(double tf, std::int32_t frame, std::int32_t lastChosen);

struct SubFrameMotion {
  double factor = 1.0;  // the importer's sub-frame factor
  double scale = 1.0;   // its position scale
  bool reverse = false;
  bool freeze = false;
};

// Moves every point of `built` by the velocity of its vertex in `frame` (or the velocity
// source's choice) × factor × 100 × scale × dt. Reversed playback moves the other way, a
// frozen sequence does not move, and nothing moves when dt is within 1e-5 of zero.
void ApplySubFrameMotion(const MeshHandle& frame, HostObject built, const ValueSource& velocity,
                         const SubFrameMotion& motion, double dt);

}  // namespace hyxel
