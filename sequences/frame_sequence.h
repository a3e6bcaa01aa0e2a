#pragma once
// A sequence of frame files that differ only in their frame number, such as
// fluid_00000.bin to fluid_00250.bin: how it is found from one picked file and how the
// file name of any frame is built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/sequence_type.h"

namespace hyxel {

// Frame numbers the range scan probes upwards are below this bound.
inline constexpr std::int32_t kFrameScanLimit = 10'000'000;

struct FrameSequence {
  std::int32_t type = SEQ_PARTICLE_BIN;  // SequenceType: extension and reader
  std::string path;                      // the picked file, at most kMaxTextLength characters
  std::string folder;                    // directory part of path, with its separator
  std::string prefix;                    // file name part before the frame digits
  std::int32_t frameDigits = 0;          // 0: the name carries no frame number
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t cacheMode = 0;  // CacheMode
  std::int32_t coreFrames = 5;
  std::int32_t frameOffset = 0;
  float loadPercent = 100.0f;
  std::int32_t reverse = 0;
  std::int32_t freeze = 0;
  std::int32_t holdLast = 0;
};

// The extension of a sequence type without its dot ("bin", "pxy", ...); empty for an
// unknown code.
std::string_view SequenceExtension(std::int32_t type);

// The file name of `frame`: folder, prefix, the frame number zero-padded to frameDigits
// (written in full when it has more digits, with a leading minus when negative), ".", the
// extension. Without frame digits the number is left out. Nullopt when the name would be
// longer than kMaxTextLength: a name is refused rather than cut into another file's name.
std::optional<std::string> BuildFrameFileName(const FrameSequence& sequence, std::int32_t frame);

// Counts the frame digits before the last "." of `path`. The walk stops at the first
// non-zero digit that follows a zero, so fluid_00010.bin gives 1 and fluid_00012.bin 5.
std::int32_t DetectFrameDigits(std::string_view path);

// Fills folder and prefix from path and frameDigits (digits beyond the file name are not
// taken from the folder). False, with both emptied, when path is longer than
// kMaxTextLength.
bool SplitSequencePath(FrameSequence& sequence);

// Sets firstFrame and lastFrame to the unbroken run of existing frame files around the
// picked one (which is taken to exist). A name without frame digits names one file for
// every frame, so its range is the single frame 0 and nothing is probed.
void ScanFrameRange(FrameSequence& sequence);

// The frame number written in path after folder and prefix ("0" and any non-digit count
// as 0); saturates at the largest int32.
std::int32_t PickedFrameNumber(const FrameSequence& sequence);

// Takes `path` as the picked file: copies it, detects the frame digits, splits and scans.
// An empty path changes nothing and answers true; a path longer than kMaxTextLength is
// refused and changes nothing.
bool SetSequenceFromFile(FrameSequence& sequence, std::string_view path);

}  // namespace hyxel
