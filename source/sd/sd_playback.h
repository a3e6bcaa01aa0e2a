#pragma once
// What the SD reader and the SD animation object share about playing an SD file: the
// document frame and sub-frame time of an evaluation, the playback settings of the
// parameters, and taking the file's range only when the file changed.

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

struct SDEvaluationTime {
  std::int32_t frame = 0;  // the document frame
  double seconds = 0.0;    // the document time
  std::int32_t fps = 0;    // the document's frame rate
  double fraction = 0.0;   // seconds past the frame's start; 0 when fps is not positive
  bool IsBetweenFrames() const;
};

SDEvaluationTime EvaluationTimeOf(const HostDocument& document);

struct SDPlayback {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t offset = 0;
  bool reverse = false;
  bool hold = false;
  // The file frame shown at a document frame; none outside the range.
  std::optional<std::int32_t> FileFrame(std::int32_t documentFrame) const;
};

SDPlayback PlaybackOf(const HostContainer& bc);

// Sets the range parameters to the file's range when `path` is not the file they were set
// from last (kept in the container, so copies and reopened documents keep a user's range).
void TakeFileRange(HostContainer bc, const std::string& path, std::int32_t firstFrame,
                   std::int32_t lastFrame);

struct SDFileRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

// After the file was rewritten with the range `now`: the range parameters take it while they
// still hold `before`, the range of the file as it was; a range the user chose stays.
void FollowFileRange(HostContainer bc, const SDFileRange& before, const SDFileRange& now);

}  // namespace hyxel
