/*
 * Picks the file frame that a render sample shows and shifts the built points along their vertex
 * velocities. ChooseRenderFrame carries its last choice and a repeat count from sample to sample,
 * so the result depends on the order of the samples. AdvancesToNextFrame compares a sample with
 * that last choice.
 */
#include "source/meshes/mesh_subframe.h"

#include <algorithm>
#include <cmath>

namespace hyxel {

void ChooseRenderFrame(SubFrameBookkeeping& state, double tf, std::int32_t frame,
                       bool threeSampleEngine, std::int32_t startFrame) {
  const double f = frame;
  std::int32_t chosen = state.last;
  if (tf == f) {
    chosen = frame;
  } else if (tf == f + 0.5) {
    chosen = frame + 1;
  }
  std::int32_t count = state.count;
  if (threeSampleEngine) {
    if (tf == f) {
      chosen = frame;
    } else if (tf == f + 0.5 && (state.last == -1 || state.count == 3)) {
      // Samples at 9.5, 9.5 and 9.5 choose frame 10 with counts 1, 2 and 3. Only the count of 3
      // lets 10.5 move on to 11.
      chosen = frame + 1;
    } else {
      chosen = state.last;
    }
    if (state.last != chosen) {
      count = 1;
    } else if (tf == static_cast<double>(startFrame) || chosen - 0.5 == tf) {
      count = count + 1;
    }
  }
  state.last = chosen;
  state.count = count;
}

bool AdvancesToNextFrame(double tf, std::int32_t frame, std::int32_t lastChosen) {
  // With 11 chosen last, the sample at 10.5 already belongs to frame 11.
  return tf > frame + 0.5 || lastChosen - 0.5 == tf;
}

void ApplySubFrameMotion(const MeshHandle& frame, HostObject built, const ValueSource& velocity,
                         const SubFrameMotion& motion, double dt) {
  // The threshold is the single-precision 1e-5 the host's time comparisons use.
  constexpr double kMinimumStep = static_cast<double>(1e-5f);
  // Written as a negated comparison so that a NaN dt also moves nothing.
  if (motion.freeze || !(std::fabs(dt) > kMinimumStep)) return;
  const double step = motion.reverse ? -dt : dt;
  const double factor = motion.factor * 100.0 * motion.scale * step;
  std::span<HostVector> points = built.GetPoints();
  // The mesh and the frame may differ in size, so only points present in both move. A negative
  // vertex count becomes 0 before the unsigned cast.
  const std::size_t count =
      std::min(points.size(), static_cast<std::size_t>(std::max(MeshVertexCount(&frame), 0)));
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<float, 3> file = MeshVertexVelocity(&frame, static_cast<std::int32_t>(i));
    const HostVector v = SelectVector(velocity, file.data());
    points[i].x += v.x * factor;
    points[i].y += v.y * factor;
    points[i].z += v.z * factor;
  }
}

}  // namespace hyxel
