/*
 * Checks an export's frame range and naming, builds the frame file names and words the result of
 * the run. The checks answer a message to refuse and none to accept, whereas FrameFilePath answers
 * none to refuse, so callers test them the opposite way round.
 */
#include "plugin/export_frames.h"

#include <cinttypes>
#include <cstdio>

#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr std::int32_t kMaxFrameDigits = 10;

}  // namespace

std::optional<std::string> CheckFrameRange(std::int32_t first, std::int32_t last) {
  if (last < first) return std::string("The last frame must not be before the first frame!");
  return std::nullopt;
}

std::optional<std::string> CheckFrameDigits(std::int32_t digits) {
  if (digits < 0 || digits > kMaxFrameDigits) {
    return std::string("The frame digits must be between 0 and 10!");
  }
  return std::nullopt;
}

std::optional<std::string> FrameFilePath(const std::string& folder, const std::string& name,
                                         std::int32_t digits, std::int64_t frame,
                                         const std::string& extension) {
  if (digits < 0 || digits > kMaxFrameDigits) return std::nullopt;
  char number[32];
  // The width counts a minus sign too: with 4 digits, frame 7 gives 0007 and -7 gives -007. A
  // longer number is not cut, and the buffer holds any 64-bit value.
  std::snprintf(number, sizeof number, "%0*" PRId64, static_cast<int>(digits), frame);
  std::string path = folder + "/" + name + number + "." + extension;
  if (path.size() > kMaxTextLength) return std::nullopt;
  return path;
}

std::optional<std::string> CheckFrameFilePaths(const std::string& folder, const std::string& name,
                                               std::int32_t digits, std::int32_t first,
                                               std::int32_t last, const std::string& extension) {
  // A number's text never gets shorter away from zero, so the longest name is at one end of the
  // range.
  for (std::int64_t frame : {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)}) {
    if (!FrameFilePath(folder, name, digits, frame, extension)) {
      return "The file name is too long: " + folder + "/" + name;
    }
  }
  return std::nullopt;
}

void ExportReport::Failed(const std::string& path, const std::string& reason) {
  // Later failures only raise the count.
  if (failures_++ == 0) firstFailure_ = reason.empty() ? path : path + ": " + reason;
}

std::string ExportReport::Status() const {
  if (failures_ == 0) return "Ready";
  return std::to_string(failures_) + " of " +
         std::to_string(failures_ + static_cast<std::int64_t>(written_.size())) +
         " frames were not written; the first: " + firstFailure_;
}

}  // namespace hyxel
