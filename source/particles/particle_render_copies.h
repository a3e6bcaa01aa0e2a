#pragma once
// What the particle importer makes while a render runs: one copy of a render shape per
// particle of its group (the shape itself for the first, render instances of it for the
// others), children of the importer at the particles' places, each with the colour the
// particle shader reads back.

#include <cstdint>
#include <vector>

#include "plugin/host_node.h"
#include "source/particles/particle_display.h"
#include "source/particles/particle_transfer.h"
#include "source/particles/render_object_list.h"

namespace hyxel {

// What a build needs of the importer.
struct RenderCopySource {
  ParticleTransfer& transfer;
  FrameCache& cache;
  const FrameSequence& sequence;
  DisplayFrame& displayFrame;
};

// Colouring settings from the particle shader's own parameters, or from the importer's when
// the shader says so; the range is the frame's unless the importer's manual range applies.
DisplaySettings FillColorSettings(DisplayFrame& display, FrameCache& cache,
                                  const FrameSequence& sequence, const HostObject& op,
                                  const HostNode& shader);

// Turns an object toward the active view's camera (its scene camera, else its editor camera):
// the camera's rotation with a quarter turn more pitch.
void FaceCamera(HostObject object);

// The prototype for PI_RENDER_SHAPE, not yet inserted, or a null handle (shapes 3 to 9 and
// unknown ones, an empty or refused link). A linked object is refused when it is the importer,
// another particle importer or one of its ancestors: a copy of any of them would share the
// importer's group and free it.
HostObject MakeRenderPrototype(const HostObject& op);

// Frees the previous copies, then builds one per particle of the group in the group's order.
// Stops with a console line when a render instance cannot be made; answers the copies made.
std::int32_t BuildRenderObjects(RenderCopySource source, RenderObjectList& objects,
                                const HostObject& op);

}  // namespace hyxel
