#pragma once
// The frames a sequence command works on: every frame file of the sequence on disk, or with
// `--frames A:B` those of A to B, so that each task of a render farm can take its own part.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sequences/frames_on_disk.h"
#include "tools/hyxel/commands/sequence_reading.h"

namespace hyxel::tool {

using FrameRange = std::pair<std::int32_t, std::int32_t>;

struct FrameSelection {
  // The frames looked at: the sequence's first to last frame on disk, cut to the range.
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::vector<SequenceFrame> files;  // the frame files among them, in order
  std::vector<FrameRange> missing;   // the frames among them without a file
  std::int64_t MissingCount() const;
};

// The frames of `disk` within `range` (all of them without one). Nullopt with `error` set
// when the range and the frames on disk do not meet.
std::optional<FrameSelection> SelectFrames(const FramesOnDisk& disk,
                                           const std::optional<FrameRange>& range,
                                           std::string& error);

// The text of --frames as a range: nullopt for empty text, and `error` set for text that is
// not A:B with A <= B.
std::optional<FrameRange> ParseFramesOption(const std::string& text, std::string& error);

// " of F to L" when the selection is a part of the frames on disk, else nothing.
std::string PartText(const FrameSelection& selection, const FramesOnDisk& disk);

}  // namespace hyxel::tool
