#pragma once
// `hyxel info --sequence` and `hyxel check --sequence`: the frame sequence that one picked
// file belongs to, both as the files on disk and as the importer would play it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <optional>
#include <utility>

#include "sequences/frame_sequence.h"
#include "sequences/frames_on_disk.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// The sequence of a picked file twice over: as the importer finds it from this file, and as
// the files lie on disk.
struct FoundSequence {
  FrameSequence importer;
  FramesOnDisk disk;
};

// The sequence `picked` belongs to; nullopt after printing why there is none.
std::optional<FoundSequence> FindSequence(const std::string& picked);

// A sequence type as the format commands name it ("particle BIN", "MD mesh").
std::string SequenceTypeName(std::int32_t type);

// A folder as a path: the current folder is "./", not an empty text.
std::string FolderText(const std::string& folder);

// Prints the sequence of `picked`: the frames on disk (first, last, the missing ones), the
// range the importer plays from this file, the type by name. Answers the exit code.
int ShowSequence(const std::string& picked, bool json);

// Reads every frame file of the sequence of `picked` on disk as the picked file's format,
// names each bad and each missing frame on stderr (with a progress bar when stderr is a
// terminal) and prints a summary line. Frames are read on `jobs` threads; with `range` only
// those from range.first to range.second. Answers the number of bad and missing frames, or
// -1 when the sequence itself cannot be found or the range misses it.
int CheckSequence(const std::string& picked, const InspectOptions& options, std::size_t jobs,
                  const std::optional<std::pair<std::int32_t, std::int32_t>>& range = {});

// Reads one frame file of a sequence fully as `expected`: empty when it reads, else what is
// wrong ("is a folder", "frame 7 is a particle BIN file, not mesh BIN", the reader's
// reason). Touches nothing shared, so frames may be read on several threads at once.
std::string ReadSequenceFrame(const std::string& path, std::int32_t frame,
                              const FileFormat& expected, const InspectOptions& options);

// One frame file to read.
struct SequenceFrame {
  std::int32_t frame = 0;
  std::string path;
};

// Reads each frame with ReadSequenceFrame on `jobs` threads and answers the problems in the
// order of `frames`; `progress` hears how many have been read so far.
std::vector<std::string> ReadSequenceFrames(const std::vector<SequenceFrame>& frames,
                                            const FileFormat& expected,
                                            const InspectOptions& options, std::size_t jobs,
                                            const std::function<void(std::size_t)>& progress);

}  // namespace hyxel::tool
