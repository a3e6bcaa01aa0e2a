/*
 * Turns the document's time and a container's stored playback settings into the SD file frame to
 * show, and keeps the stored range in step with the file. PlaybackOf reads the settings that
 * FileFrame maps with; TakeFileRange reacts to a new path, FollowFileRange to a rewritten file.
 */
#include "source/sd/sd_playback.h"

#include "sequences/frame_cache.h"
#include "source/sd/sd_ids.h"

namespace hyxel {

bool SDEvaluationTime::IsBetweenFrames() const {
  return fps > 0 && fraction > kSDFractionEpsilon;
}

SDEvaluationTime EvaluationTimeOf(const HostDocument& document) {
  SDEvaluationTime t;
  const HostTime time = document.GetTime();
  t.fps = document.GetFps();
  t.frame = time.GetFrame(t.fps);
  t.seconds = time.Get();
  // At 25 fps, a time of 0.05 s in frame 1 leaves 0.05 - 1 / 25 = 0.01 s.
  t.fraction = t.fps > 0 ? t.seconds - static_cast<double>(t.frame) / t.fps : 0.0;
  return t;
}

std::optional<std::int32_t> SDPlayback::FileFrame(std::int32_t documentFrame) const {
  return MapSequenceFrameOrNone(first, last, offset, reverse, hold, documentFrame);
}

SDPlayback PlaybackOf(const HostContainer& bc) {
  SDPlayback p;
  p.first = bc.GetInt32(SDR_FIRST_FRAME);
  p.last = bc.GetInt32(SDR_LAST_FRAME);
  p.offset = bc.GetInt32(SDR_FRAME_OFFSET);
  p.reverse = bc.GetBool(SDR_REVERSE);
  p.hold = bc.GetBool(SDR_HOLD_LAST);
  return p;
}

void TakeFileRange(HostContainer bc, const std::string& path, std::int32_t firstFrame,
                   std::int32_t lastFrame) {
  if (bc.ValueType(kSDRangeFileId) != HX_VALUE_NONE && bc.GetText(kSDRangeFileId) == path) return;
  bc.SetInt32(SDR_FIRST_FRAME, firstFrame);
  bc.SetInt32(SDR_LAST_FRAME, lastFrame);
  bc.SetText(kSDRangeFileId, path);
}

void FollowFileRange(HostContainer bc, const SDFileRange& before, const SDFileRange& now) {
  // Both ends must still match: with 0 to 50 before, a stored 10 to 50 stays.
  if (bc.GetInt32(SDR_FIRST_FRAME) != before.first || bc.GetInt32(SDR_LAST_FRAME) != before.last) {
    return;
  }
  bc.SetInt32(SDR_FIRST_FRAME, now.first);
  bc.SetInt32(SDR_LAST_FRAME, now.last);
}

}  // namespace hyxel
