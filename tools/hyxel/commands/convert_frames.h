#pragma once
// The frames of `hyxel convert --sequence`: one conversion per frame file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/hyxel/converter.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

struct FrameConversion {
  std::int32_t frame = 0;
  std::string input;
  std::string output;
};

// Converts one frame, which must be in `format` like the picked file. Touches nothing
// shared, so frames may convert on several threads at once.
ConvertReport ConvertFrame(const FrameConversion& job, const FrameConverter& converter,
                           const FileFormat& format, const ConvertOptions& options);

// Converts each frame with ConvertFrame on `threads` threads and answers the reports in the
// order of `jobs`; `progress` hears how many are done.
std::vector<ConvertReport> ConvertFrames(const std::vector<FrameConversion>& jobs,
                                         const FrameConverter& converter, const FileFormat& format,
                                         const ConvertOptions& options, std::size_t threads,
                                         const std::function<void(std::size_t)>& progress);

}  // namespace hyxel::tool
