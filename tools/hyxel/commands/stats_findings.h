#pragma once
// The frames of a sequence worth a look, each with its reason: a jump in the count, a
// maximum speed far above the rest, NaN or infinite values, repeated ids, and frames that
// are missing or do not read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sequences/frame_statistics.h"
#include "tools/hyxel/commands/frame_selection.h"

namespace hyxel::tool {

// What reading one frame file gave: its statistics, or why it did not read.
struct FrameOutcome {
  std::int32_t frame = 0;
  std::string path;
  std::optional<FrameStatistics> statistics;
  std::string error;  // the reader's reason when `statistics` is empty
};

struct StatsThresholds {
  // A count that differs from the frame before by more than this share of it (0.25: 25%).
  double countChange = 0.25;
  // A maximum speed above this many times the sequence's median maximum speed.
  double speedFactor = 10.0;
};

struct Finding {
  std::int32_t frame = 0;
  std::int32_t lastFrame = 0;  // the end of a run of missing frames; `frame` otherwise
  std::string kind;  // "missing", "unreadable", "count", "speed", "non-finite", "repeated-ids"
  std::string reason;
};

// The findings in frame order (a frame may have several). `missing` are the runs of frames
// without a file.
std::vector<Finding> FindFrames(const std::vector<FrameOutcome>& frames,
                                const std::vector<FrameRange>& missing,
                                const StatsThresholds& thresholds);

// The median of the maximum speeds of the frames that read and have one; nullopt without.
std::optional<double> MedianMaximumSpeed(const std::vector<FrameOutcome>& frames);

}  // namespace hyxel::tool
