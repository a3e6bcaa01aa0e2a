// The byte offsets of an SD file's frame blocks.

#include "formats/sd/sd_frame_layout.h"

#include <limits>
#include <string>

#include "formats/sd/sd_version.h"

namespace hyxel {

namespace {

// Computes where frame blocks start and how long each one is, by summing sizes taken from the
// headers, and checks the result against the real file size. A layout is begun from the header,
// grown by one call per object and then checked, in that order, because the sums are complete only
// after the last object. The two record helpers are used later, around the reading of a single
// record: one places the reader before it, the other confirms where it stopped. Failures leave
// their reason in file.error and answer 0.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int64_t>::max();

// Compares against the room left above `a` instead of adding first, since signed overflow is
// undefined. Both arguments must be zero or more: a negative `a` would make the subtraction itself
// overflow.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
  return b > kMaxSize - a ? kMaxSize : a + b;
}

std::string VersionText(float version) {
  std::string text = std::to_string(version);
  text.erase(text.find_last_not_of('0') + 1);  // "5.000000" -> "5." -> "5.0"
  if (!text.empty() && text.back() == '.') text += '0';
  return text;
}

}  // namespace

int BeginSDFrameLayout(SDFile& file, SDFrameLayout& layout) {
  const SDHeader& header = file.header;
  if (!HasSDField(header.version, kSDRandomAccessVersion)) {
    file.error = "frames can only be read in order in a file of version " +
                 VersionText(header.version) + "; reading a chosen frame needs version 6.0";
    return 0;
  }
  const bool camera = header.hasCamera != 0;
  layout.firstBlockOffset =
      SDHeaderSize(header.version) + (camera ? SDCameraHeaderSize(header.version) : 0);
  // The 4 bytes are the int32 frame number that opens a block. OpenSDObjectCursor relies on this
  // value being the size of a block without objects.
  layout.blockSize = 4 + (camera ? SDCameraFrameSize(header.version) : 0);
  // Widened before subtracting, as the full int32 range holds more frames than an int32 can count.
  // Frames 0 to 99 give 100; first 1 with last 0 gives 0, a scene without frames.
  const std::int64_t count = std::int64_t{header.lastFrame} - header.firstFrame + 1;
  layout.frameCount = count > 0 ? count : 0;
  return 1;
}

void AddSDFrameLayoutObject(SDFrameLayout& layout, std::int64_t headerSize,
                            std::int64_t geometrySize, std::int64_t frameRecordSize) {
  layout.firstBlockOffset =
      AddSaturated(AddSaturated(layout.firstBlockOffset, headerSize), geometrySize);
  layout.blockSize = AddSaturated(layout.blockSize, frameRecordSize);
}

int CheckSDFrameStart(SDFile& file, const SDFrameLayout& layout) {
  // Only the start of the blocks must lie inside the file: a frame whose block is cut short
  // is refused when it is read, and the frames before it stay readable.
  const std::uint64_t size = file.reader != nullptr ? file.reader->size() : 0;
  // A sum that saturated in AddSDFrameLayoutObject is larger than a real file, so it is refused
  // here as well. A start exactly at the end of the file passes.
  if (static_cast<std::uint64_t>(layout.firstBlockOffset) <= size) return 1;
  file.error = "the frame blocks start at byte " + std::to_string(layout.firstBlockOffset) +
               ", but the file ends at byte " + std::to_string(size);
  return 0;
}

int CheckSDFrameLayout(SDFile& file, const SDFrameLayout& layout) {
  const std::uint64_t size = file.reader != nullptr ? file.reader->size() : 0;
  std::uint64_t blocks = 0;
  // The order of the tests matters: `size - blocks` is unsigned and would wrap if `blocks` were
  // larger. With 10 blocks of 50 bytes from byte 100, a file of 600 bytes fits (100 <= 100) and
  // one of 599 does not (100 > 99).
  const bool fits = CheckedMultiply(static_cast<std::uint64_t>(layout.frameCount),
                                    static_cast<std::uint64_t>(layout.blockSize), blocks) &&
                    blocks <= size &&
                    static_cast<std::uint64_t>(layout.firstBlockOffset) <= size - blocks;
  if (fits) return 1;
  file.error = "the header announces " + std::to_string(layout.frameCount) + " frame blocks of " +
               std::to_string(layout.blockSize) + " bytes from byte " +
               std::to_string(layout.firstBlockOffset) + ", but the file ends at byte " +
               std::to_string(size);
  return 0;
}

int SeekSDFrameRecord(SDFile& file, std::int64_t offset, std::int64_t size) {
  // The reader is used without a null test, so the file must have been opened or reopened first.
  BinaryReader& reader = *file.reader;
  if (!reader.Seek(static_cast<std::uint64_t>(offset), "frame record") ||
      !reader.Require(static_cast<std::uint64_t>(size), "frame record")) {
    file.error = reader.error();
    return 0;
  }
  return 1;
}

int CheckSDRecordEnd(SDFile& file, std::int64_t end) {
  const auto offset = static_cast<std::int64_t>(SDFileOffset(file));
  if (offset == end) return 1;
  file.error = "the frame record ends at byte " + std::to_string(offset) +
               ", but the object headers put its end at byte " + std::to_string(end);
  return 0;
}

}  // namespace hyxel
