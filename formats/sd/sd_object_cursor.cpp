// Reading one object's frames of an SD file at any frame.

#include "formats/sd/sd_object_cursor.h"

#include "formats/sd/sd_read.h"

namespace hyxel {

// Opens a file once to learn the sizes of its objects, then reads the record of one chosen object
// at any frame without touching the blocks before it. Opening walks the object headers in file
// order, skipping their geometry, and fills the layout and the target's place in a block. A frame
// read turns the frame number into a byte offset, reopens the file, decodes the record, checks its
// end and closes the file again. The cursor owns the file, so a failed opening destroys it too.
std::unique_ptr<SDObjectCursor> OpenSDObjectCursor(std::unique_ptr<SDFile> file,
                                                   std::string_view name, std::string* error) {
  if (file == nullptr) {
    if (error != nullptr) *error = "no open file";
    return nullptr;
  }
  auto cursor = std::make_unique<SDObjectCursor>();
  cursor->file = std::move(file);
  SDFile& sd = *cursor->file;
  bool ok = ReadSDHeader(sd) && BeginSDFrameLayout(sd, cursor->layout);
  SDObjectHeader& header = sd.objectHeader;
  // The size of a block before any object is added: frame number plus camera record. It is zero if
  // the layout could not be begun, but then the loop does not run.
  const std::int64_t emptyBlockSize = cursor->layout.blockSize;
  for (std::int32_t i = 0; ok && i < sd.header.objectCount; ++i) {
    ok = ReadSDObjectHeader(sd, header) && SkipSDGeometry(sd, header);
    if (!ok) break;
    cursor->layouts.push_back({static_cast<std::int8_t>(header.vertexAnimated), header.vertexCount,
                               header.triangleCount, header.headerSize, header.geometrySize,
                               header.frameRecordSize});
    if (!header.name.empty() && !name.empty() && header.name == name) {
      cursor->targetIndex = i;
      // Taken before this object's own size is added, so it is the sum of the records before it.
      // With records of 112 and 136 bytes, the second object gets 112. Subtracting the empty size
      // matters because the camera record follows the objects.
      cursor->targetRecordOffset = cursor->layout.blockSize - emptyBlockSize;
    }
    // Runs for objects after the target too, since the block size needs them all.
    AddSDFrameLayoutObject(cursor->layout, header.headerSize, header.geometrySize,
                           header.frameRecordSize);
  }
  ok = ok && CheckSDFrameStart(sd, cursor->layout);
  if (!ok) {
    if (error != nullptr) *error = sd.error;
    return nullptr;
  }
  if (cursor->targetIndex >= 0) {
    // Set only once the loop is over, because push_back may move the elements. `layouts` must not
    // grow or be reassigned while `target` is in use.
    cursor->target = &cursor->layouts[static_cast<std::size_t>(cursor->targetIndex)];
    cursor->vertices.assign(3 * static_cast<std::size_t>(cursor->target->vertexCount), 0.0f);
  }
  return cursor;
}

std::int64_t SDObjectFrameOffset(const SDObjectCursor& cursor, std::int64_t k) {
  if (cursor.target == nullptr) return -1;
  // The 4 skips the block's frame number. With the first block at 1000, blocks of 300 bytes and a
  // record offset of 112, k = 2 gives 1000 + 600 + 4 + 112 = 1716.
  return SDFrameBlockOffset(cursor.layout, k) + 4 + cursor.targetRecordOffset;
}

int ReadSDObjectCursorFrame(SDObjectCursor& cursor, std::int32_t fileFrame, SDObjectFrame& record,
                            std::vector<float>& vertices) {
  SDFile& file = *cursor.file;
  if (cursor.target == nullptr) {
    cursor.error = "the cursor follows no object of the file";
    return 0;
  }
  const SDObjectLayout& target = *cursor.target;
  if (!ReopenSDFile(file, static_cast<std::size_t>(target.frameRecordSize))) {
    cursor.error = file.error;
    return 0;
  }
  // Computed in 64 bits, so that a far-off frame number cannot overflow before the range test.
  const std::int64_t k = std::int64_t{fileFrame} - file.header.firstFrame;
  const bool inside = k >= 0 && k < cursor.layout.frameCount;
  const std::int64_t offset = inside ? SDObjectFrameOffset(cursor, k) : 0;
  // Each step needs the one before it: the record leaves the reader at the vertices, and the end
  // check is meaningful only after both are read.
  cursor.loaded = inside && SeekSDFrameRecord(file, offset, target.frameRecordSize) &&
                  ReadSDObjectFrame(file, record) &&
                  (target.vertexMode != 1 || ReadSDVertices(file, target.vertexCount, vertices)) &&
                  CheckSDRecordEnd(file, offset + target.frameRecordSize);
  // Closed whether or not the read succeeded. The message below still takes its reason from
  // file.error, so closing must leave that text alone.
  CloseSDFileStream(file);
  if (inside && !cursor.loaded) {
    cursor.error = "frame " + std::to_string(fileFrame) + ": " + file.error;
    return 0;
  }
  return 1;
}

void FreeSDObjectCursor(std::unique_ptr<SDObjectCursor> cursor) {
  cursor.reset();
}

}  // namespace hyxel
