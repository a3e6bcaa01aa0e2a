/*
 * Narrows the frames found on disk to an optional A:B range, for commands that work through a
 * sequence in parts. The text is parsed first; the range then cuts the frame bounds, the file list
 * and the runs of missing frames alike, so the three agree. PartText compares the result with the
 * whole sequence again to word a summary.
 */
#include "tools/hyxel/commands/frame_selection.h"

#include <algorithm>

#include "tools/hyxel/frame_range.h"

namespace hyxel::tool {

std::int64_t FrameSelection::MissingCount() const {
  std::int64_t count = 0;
  // Both ends of a run count, so 5 to 7 adds 3; b is widened before the subtraction so that a very
  // long run can't overflow.
  for (const auto& [a, b] : missing) count += std::int64_t{b} - a + 1;
  return count;
}

std::optional<FrameSelection> SelectFrames(const FramesOnDisk& disk,
                                           const std::optional<FrameRange>& range,
                                           std::string& error) {
  FrameSelection selection;
  selection.first = disk.firstFrame();
  selection.last = disk.lastFrame();
  if (range) {
    if (range->second < selection.first || range->first > selection.last) {
      error = "frames " + std::to_string(range->first) + " to " + std::to_string(range->second) +
              " lie outside the sequence, whose frames on disk are " +
              std::to_string(selection.first) + " to " + std::to_string(selection.last);
      return std::nullopt;
    }
    selection.first = std::max(selection.first, range->first);
    selection.last = std::min(selection.last, range->second);
  }
  // A range that falls wholly into a gap finds no file here and still succeeds, with `files`
  // empty.
  for (auto at = disk.files.lower_bound(selection.first);
       at != disk.files.end() && at->first <= selection.last; ++at) {
    selection.files.push_back({at->first, at->second});
  }
  // Runs are cut to the selection as well. One wholly outside comes out reversed and is dropped: 3
  // to 5 against 10 to 20 becomes 10 to 5.
  for (auto [a, b] : disk.MissingRuns()) {
    a = std::max(a, selection.first);
    b = std::min(b, selection.last);
    if (a <= b) selection.missing.emplace_back(a, b);
  }
  return selection;
}

std::optional<FrameRange> ParseFramesOption(const std::string& text, std::string& error) {
  // `error` stays untouched here, so callers must look at it, not at the result, to tell absent
  // text from bad text.
  if (text.empty()) return std::nullopt;
  std::optional<FrameRange> range = ParseFrameRange(text);
  if (!range) error = "--frames " + text + ": expected A:B with A <= B";
  return range;
}

std::string PartText(const FrameSelection& selection, const FramesOnDisk& disk) {
  if (selection.first == disk.firstFrame() && selection.last == disk.lastFrame()) return {};
  return " of " + std::to_string(disk.firstFrame()) + " to " + std::to_string(disk.lastFrame());
}

}  // namespace hyxel::tool
