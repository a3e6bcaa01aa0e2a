// Frame file naming and the range scan of a sequence.

#include "sequences/frame_sequence.h"

#include <algorithm>
#include <limits>

#include "utilities/file_handle.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// A negative digit count is taken as none.
std::size_t DigitCount(const FrameSequence& sequence) {
  return static_cast<std::size_t>(std::max(sequence.frameDigits, 0));
}

// Where the frame digits of path end: its last "." or, without one, its end.
std::size_t NameEnd(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path.size() : dot;
}

bool FrameFileExists(const FrameSequence& sequence, std::int32_t frame) {
  const std::optional<std::string> name = BuildFrameFileName(sequence, frame);
  // A file that cannot be opened for reading counts as absent and ends the run just as a gap does.
  return name && OpenFile(*name, "r") != nullptr;
}

}  // namespace

// Frame names get their extension from the type, whatever extension the picked path had.
std::string_view SequenceExtension(std::int32_t type) {
  switch (type) {
    case SEQ_PARTICLE_BIN:
    case SEQ_MESH_BIN:
      return "bin";
    case SEQ_PARTICLE_PXY:
      return "pxy";
    case SEQ_MESH_LWO:
      return "lwo";
    case SEQ_MESH_MD:
      return "md";
    case SEQ_PARTICLE_HXC:
      return "hxc";
    default:
      return "";
  }
}

std::optional<std::string> BuildFrameFileName(const FrameSequence& sequence, std::int32_t frame) {
  const std::string_view extension = SequenceExtension(sequence.type);
  const std::size_t digits = DigitCount(sequence);
  std::string number;
  if (digits > 0) {
    // Widened before the sign is dropped, because -2147483648 has no positive 32-bit counterpart.
    const std::int64_t wide = frame;
    number = std::to_string(wide < 0 ? -wide : wide);
  }
  const std::size_t sign = digits > 0 && frame < 0 ? 1 : 0;
  // The sign counts towards the width, as with printf's zero padding.
  const std::size_t numberWidth = digits > 0 ? std::max(digits, sign + number.size()) : 0;
  // The 1 is for the dot. The exact length is known before any text is built, so an overlong name
  // is refused without allocating it.
  const std::size_t length =
      sequence.folder.size() + sequence.prefix.size() + numberWidth + 1 + extension.size();
  if (length > kMaxTextLength) return std::nullopt;

  std::string name;
  name.reserve(length);
  name.append(sequence.folder).append(sequence.prefix);
  if (digits > 0) {
    if (sign != 0) name.push_back('-');
    // With 5 digits, frame -12 has width 5 and gets 5 - 1 - 2 = 2 zeros: -0012. A number wider
    // than the count is not cut: 123456 stays whole.
    name.append(numberWidth - sign - number.size(), '0').append(number);
  }
  name.push_back('.');
  name.append(extension);
  return name;
}

// Walks back from the last dot over digits, and once a zero is met accepts only more zeros. So
// name_00012.bin gives 5, but name_00102.bin gives 2, as the 1 before the zero ends the count.
std::int32_t DetectFrameDigits(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return 0;
  std::int32_t count = 0;
  bool zeroSeen = false;
  for (std::size_t i = dot; i-- > 0;) {
    const char c = path[i];
    if (!zeroSeen) {
      if (c < '0' || c > '9') break;
      if (c == '0') zeroSeen = true;
    } else if (c != '0') {
      break;
    }
    ++count;
  }
  return count;
}

bool SplitSequencePath(FrameSequence& sequence) {
  // Cleared first, so a refused path leaves no folder or prefix from an earlier one.
  sequence.folder.clear();
  sequence.prefix.clear();
  const std::string_view path = sequence.path;
  if (path.size() > kMaxTextLength) return false;
  const std::size_t end = NameEnd(path);
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  // The last dot belongs to a folder, as in a.b/name, so there is no name part to cut. The whole
  // path becomes the folder; going on would make end - nameStart wrap around, both being unsigned.
  if (separator != std::string_view::npos && end <= separator) {
    sequence.folder.assign(path);
    return true;
  }
  sequence.folder.assign(path.substr(0, nameStart));
  // Digits that would reach back past the file name take the whole name part.
  const std::size_t digits = std::min(DigitCount(sequence), end - nameStart);
  sequence.prefix.assign(path.substr(nameStart, end - nameStart - digits));
  return true;
}

std::int32_t PickedFrameNumber(const FrameSequence& sequence) {
  const std::string_view path = sequence.path;
  // Relies on SplitSequencePath having run with the current digit count, since folder and prefix
  // together tell where the number starts.
  const std::size_t start = sequence.folder.size() + sequence.prefix.size();
  const std::size_t end = std::min(NameEnd(path), start + DigitCount(sequence));
  std::int64_t number = 0;
  for (std::size_t i = start; i < end; ++i) {
    const char c = path[i];
    // A character that is not a digit counts as 0: with 5 digits, name_12.bin yields the
    // characters me_12 and the number 12.
    number = number * 10 + (c >= '1' && c <= '9' ? c - '0' : 0);
    // Clamped at every step, so a long row of digits stops at 2147483647 and the product stays
    // within 64 bits.
    number = std::min<std::int64_t>(number, std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(number);
}

void ScanFrameRange(FrameSequence& sequence) {
  if (sequence.path.empty() || sequence.path.size() > kMaxTextLength) return;
  if (DigitCount(sequence) == 0) {
    // Every frame names the same file: probing it would only find it again.
    sequence.firstFrame = 0;
    sequence.lastFrame = 0;
    return;
  }
  const std::int32_t picked = PickedFrameNumber(sequence);
  // Probes outwards from the picked number until a file is missing: with 8, 9, 10 and 12 on disk
  // and 9 picked, the range is 8 to 10. The picked file itself is not probed, so the range has at
  // least one frame.
  std::int32_t first = picked;
  while (first > 0 && FrameFileExists(sequence, first - 1)) --first;
  // The upward scan stops at kFrameScanLimit - 1; a picked number at or above that becomes the
  // last frame itself.
  std::int32_t last = picked;
  while (last < kFrameScanLimit - 1 && FrameFileExists(sequence, last + 1)) ++last;
  sequence.firstFrame = first;
  sequence.lastFrame = last;
}

// The caller sets the type beforehand, since the scan needs its extension. Each step feeds the
// next: the digit count decides the split, and the split locates the number the scan starts from.
bool SetSequenceFromFile(FrameSequence& sequence, std::string_view path) {
  if (!CopyToOwnedBuffer(sequence.path, path)) return false;
  sequence.frameDigits = DetectFrameDigits(sequence.path);
  SplitSequencePath(sequence);
  ScanFrameRange(sequence);
  return true;
}

}  // namespace hyxel
