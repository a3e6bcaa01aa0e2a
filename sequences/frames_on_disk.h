#pragma once
// The frame files of a sequence as they lie in its folder: every entry whose name is the
// picked file's prefix, a run of digits and its extension, from the lowest frame number to
// the highest (a folder of such a name stands as its frame, which then does not read). Unlike the
// importer's range scan (the unbroken run of frames around the picked one) this sees past gaps, so
// a hole in a sequence can be named.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hyxel {

struct FramesOnDisk {
  std::string folder;      // the picked file's folder with its separator; "" for the current one
  std::string prefix;      // the file name before the run of digits
  std::string extension;   // from the last "." on, as the picked name spells it
  std::size_t digits = 0;  // length of the picked file's run of digits (0: no frame number)
  std::map<std::int32_t, std::string> files;  // frame number -> path, never empty

  std::int32_t firstFrame() const { return files.begin()->first; }
  std::int32_t lastFrame() const { return files.rbegin()->first; }
  // The frames of firstFrame..lastFrame without a file, as inclusive runs.
  std::vector<std::pair<std::int32_t, std::int32_t>> MissingRuns() const;
  std::int64_t MissingCount() const;
  // The name a frame's file has, padded like the picked file's digits.
  std::string FileName(std::int32_t frame) const;
};

// Scans the folder of `picked` (which must exist). The frame number is the whole run of
// digits before the extension, so name_00010.bin and name_00009.bin belong together
// whatever digit count the importer detects. A name without digits is a one-frame
// sequence (frame 0). When two names give one frame number (frame_7.bin, frame_007.bin)
// the one padded like the picked file is kept. Nullopt with `error` set when the folder
// cannot be listed.
std::optional<FramesOnDisk> ScanFramesOnDisk(const std::string& picked, std::string& error);

}  // namespace hyxel
