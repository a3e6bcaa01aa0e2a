/*
 * Turns one picked path into a map of the frame files beside it and answers questions about that
 * map. The picked name is split into prefix, digits and extension, folder entries are split the
 * same way, and those with equal prefix and extension are entered under their number. The picked
 * file goes in before the folder is listed, so the map is never empty, which the first and last
 * frame rely on. The map's ascending keys let gaps be found in one walk.
 */
#include "sequences/frames_on_disk.h"

#include <cctype>
#include <filesystem>
#include <limits>

namespace hyxel {

namespace {

struct NameParts {
  std::string prefix;
  std::string digits;
  std::string extension;
};

// Walks back from the last dot, so just the digits touching the extension count: "a1_007.bin"
// gives "a1_", "007" and ".bin". Without a dot the extension is empty and the digits end the name.
NameParts SplitName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t end = dot == std::string::npos ? name.size() : dot;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])) != 0) --start;
  return {name.substr(0, start), name.substr(start, end - start), name.substr(end)};
}

// The frame number of a run of digits; nullopt when it does not fit an int32.
std::optional<std::int32_t> FrameNumber(const std::string& digits) {
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the run is. An
    // empty run gives 0, which is why callers test for empty digits themselves.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<std::pair<std::int32_t, std::int32_t>> FramesOnDisk::MissingRuns() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  std::int64_t next = firstFrame();
  for (const auto& [frame, path] : files) {
    if (frame > next) runs.emplace_back(static_cast<std::int32_t>(next), frame - 1);
    // Widened first, since a frame at the int32 maximum would overflow. Files 3, 4 and 8 give the
    // single run 5 to 7.
    next = std::int64_t{frame} + 1;
  }
  return runs;
}

std::int64_t FramesOnDisk::MissingCount() const {
  return std::int64_t{lastFrame()} - firstFrame() + 1 - static_cast<std::int64_t>(files.size());
}

std::string FramesOnDisk::FileName(std::int32_t frame) const {
  if (digits == 0) return folder + prefix + extension;
  std::string number = std::to_string(frame);
  // Pads but does not cut: with 3 digits, frame 7 becomes "007" and frame 1000 stays "1000".
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return folder + prefix + number + extension;
}

std::optional<FramesOnDisk> ScanFramesOnDisk(const std::string& picked, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path path(picked);
  FramesOnDisk disk;
  const std::string name = path.filename().string();
  // Cut from the picked text itself, so paths built from it are spelled like `picked` and can
  // compare equal to it below.
  disk.folder = picked.substr(0, picked.size() - name.size());
  const NameParts parts = SplitName(name);
  disk.prefix = parts.prefix;
  disk.extension = parts.extension;
  disk.digits = parts.digits.size();
  const std::optional<std::int32_t> pickedFrame = FrameNumber(parts.digits);
  if (parts.digits.empty() || !pickedFrame) {
    // No frame number the sequence could use: the file stands alone.
    disk.prefix += parts.digits;
    // With the digits moved into the prefix and the count at 0, FileName answers the picked path
    // for whatever frame is asked.
    disk.digits = 0;
    disk.files.emplace(0, picked);
    return disk;
  }
  disk.files.emplace(*pickedFrame, picked);

  std::error_code failure;
  // An empty path cannot be listed, so "." stands in for it here; the stored paths keep the empty
  // folder.
  fs::directory_iterator entries(disk.folder.empty() ? fs::path(".") : fs::path(disk.folder),
                                 failure);
  if (failure) {
    error = failure.message();
    return std::nullopt;
  }
  for (const fs::directory_entry& entry : entries) {
    const std::string entryName = entry.path().filename().string();
    const NameParts p = SplitName(entryName);
    if (p.digits.empty() || p.prefix != disk.prefix || p.extension != disk.extension) continue;
    const std::optional<std::int32_t> frame = FrameNumber(p.digits);
    if (!frame) continue;
    const std::string entryPath = disk.folder + entryName;
    auto [slot, added] = disk.files.emplace(*frame, entryPath);
    // Of two names for one frame keep the picked one, then one padded like it, then the
    // first in name order, so the result does not depend on the listing order.
    if (!added && slot->second != picked) {
      const bool slotPadded =
          SplitName(fs::path(slot->second).filename().string()).digits.size() == disk.digits;
      const bool entryPadded = p.digits.size() == disk.digits;
      if ((entryPadded && !slotPadded) || (entryPadded == slotPadded && entryPath < slot->second)) {
        slot->second = entryPath;
      }
    }
  }
  return disk;
}

}  // namespace hyxel
