#pragma once
// Where the frame blocks of an SD file lie, computed from the header and the object headers
// alone, so that reading frame k never reads the blocks before it:
//   first block     B0 = header + sum(object header + geometry) + camera header
//   block size      BS = 4 + sum(object frame record) + camera frame record
//   block k         B0 + k * BS
// The sizes are those of version 6; older files can only be read in order.

#include <cstdint>

#include "formats/sd/sd_file.h"

namespace hyxel {

struct SDFrameLayout {
  std::int64_t firstBlockOffset = 0;  // B0
  std::int64_t blockSize = 0;         // BS
  std::int64_t frameCount = 0;        // lastFrame - firstFrame + 1, or 0
};

// Starts a layout from the header. 0 with file.error set when the file's version is older
// than random access allows.
int BeginSDFrameLayout(SDFile& file, SDFrameLayout& layout);

// Adds one object's sizes (saturating, so a hostile header cannot overflow the sums).
void AddSDFrameLayoutObject(SDFrameLayout& layout, std::int64_t headerSize,
                            std::int64_t geometrySize, std::int64_t frameRecordSize);

// Checks that every frame block the header announces lies inside the file; 0 with
// file.error set otherwise.
int CheckSDFrameLayout(SDFile& file, const SDFrameLayout& layout);

// Checks only that the frame blocks start inside the file, for reading chosen frames: a
// block cut short is refused when its frame is read. 0 with file.error set otherwise.
int CheckSDFrameStart(SDFile& file, const SDFrameLayout& layout);

// The offset of the block with index k (k = frame - firstFrame).
inline std::int64_t SDFrameBlockOffset(const SDFrameLayout& layout, std::int64_t k) {
  return layout.firstBlockOffset + k * layout.blockSize;
}

// Seeks a file open for reading to `offset` and checks that `size` bytes from there lie
// inside the file (which may have changed since the headers were read). 0 with file.error
// set otherwise.
int SeekSDFrameRecord(SDFile& file, std::int64_t offset, std::int64_t size);

// Checks that a record just read ended at `end`, where the object headers say the next
// one starts (a frame record whose name differs in length from the header's does not);
// 0 with file.error set otherwise.
int CheckSDRecordEnd(SDFile& file, std::int64_t end);

}  // namespace hyxel
