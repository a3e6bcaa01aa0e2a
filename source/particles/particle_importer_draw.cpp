// The particle importer's viewport drawing: the frame of the document time, read from the
// frame cache (not from the particle system), drawn as points, circles or its bounding box.

#include "source/particles/hxparticleimporter.h"
#include "source/particles/particle_display.h"
#include "source/particles/particle_importer_ids.h"

namespace hyxel {

namespace {

// Shows a found value without announcing a user edit: written only when it changed.
void ShowValue(HostContainer& bc, std::int32_t id, double value) {
  if (bc.ValueType(id) != HX_VALUE_REAL || bc.GetReal(id) != value) bc.SetReal(id, value);
}

}  // namespace

DrawResult HXParticleImporter::Draw(HostObject op, std::int32_t pass, HostView view,
                                    const HostMatrix& globalMatrix) {
  if (pass != HX_DRAW_PASS_OBJECT) return DrawResult::kSkip;
  if (view.GetParameter(HX_VIEW_DRAW_MODE) != HX_VIEW_DRAWING_NORMAL) return DrawResult::kSkip;
  HostContainer bc = op.Container();
  if (!bc.GetBool(HX_OBJECT_GENERATOR_ON, true)) {
    lastTransferFrame = -1;  // switched on again, the next evaluation transfers
    return DrawResult::kSkip;
  }
  if (bc.GetInt32(PI_DISPLAY) == 0 || cacheHolder == nullptr || !transfer.particleSystem.Get() ||
      !transfer.particleGroup.Get()) {
    return DrawResult::kDrawn;
  }
  view.SetMatrix(globalMatrix);
  DisplaySettings settings = FillDisplaySettings(op);
  RefreshDisplayFrame(displayFrame, cacheHolder->cache, sequence, settings);
  const ValueRange found = PropertyRange(displayFrame.frame, settings);
  ShowValue(bc, PI_FOUND_MIN, found.min);
  ShowValue(bc, PI_FOUND_MAX, found.max);
  if (bc.GetBool(PI_AUTO_RANGE, true)) {
    settings.rangeMin = found.min;
    settings.rangeMax = found.max;
  }
  DrawParticleFrame(view, displayFrame.frame, settings, globalMatrix);
  displayFrame.loadPercent = settings.loadPercent;
  displayFrame.frameNumber = settings.frameNumber;
  displayFrame.property = settings.property;
  return DrawResult::kDrawn;
}

}  // namespace hyxel
