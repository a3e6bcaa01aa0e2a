// Reading one object's frames of an SD file at any frame.

#include "formats/sd/sd_object_cursor.h"

#include "formats/sd/sd_read.h"

namespace hyxel {

namespace {

// Reads the header and every object header from the start of the open file, and targets the
// last object named `targetName`. The cursor takes them only when all read; otherwise it
// stays as it was and the file's error says why.
int ReadCursorHeaders(SDObjectCursor& cursor) {
  SDFile& sd = *cursor.file;
  // The header is read in place, so the old one is kept to be put back on failure; otherwise the
  // cursor's old layouts would stand beside another file's header.
  const SDHeader before = sd.header;
  SDFrameLayout layout;
  std::vector<SDObjectLayout> layouts;
  std::int32_t targetIndex = -1;
  std::int64_t targetRecordOffset = 0;
  bool ok = ReadSDHeader(sd) && BeginSDFrameLayout(sd, layout);
  SDObjectHeader& header = sd.objectHeader;
  const std::int64_t emptyBlockSize = layout.blockSize;
  for (std::int32_t i = 0; ok && i < sd.header.objectCount; ++i) {
    ok = ReadSDObjectHeader(sd, header) && SkipSDGeometry(sd, header);
    if (!ok) break;
    layouts.push_back({static_cast<std::int8_t>(header.vertexAnimated), header.vertexCount,
                       header.triangleCount, header.headerSize, header.geometrySize,
                       header.frameRecordSize});
    if (!header.name.empty() && !cursor.targetName.empty() && header.name == cursor.targetName) {
      targetIndex = i;
      // Taken before this object is added, so the difference is the sum of the earlier objects'
      // records: an empty size of 100 and earlier records of 200 and 240 bytes give 540 - 100 =
      // 440.
      targetRecordOffset = layout.blockSize - emptyBlockSize;
    }
    AddSDFrameLayoutObject(layout, header.headerSize, header.geometrySize, header.frameRecordSize);
  }
  ok = ok && CheckSDFrameStart(sd, layout);
  if (!ok) {
    sd.header = before;
    return 0;
  }
  cursor.layouts = std::move(layouts);
  cursor.layout = layout;
  cursor.targetIndex = targetIndex;
  cursor.targetRecordOffset = targetRecordOffset;
  // The old target pointed into the layouts just replaced. The new one points into cursor.layouts,
  // so that vector must not change without setting the target again.
  cursor.target = nullptr;
  cursor.vertices.clear();
  if (targetIndex >= 0) {
    cursor.target = &cursor.layouts[static_cast<std::size_t>(targetIndex)];
    cursor.vertices.assign(3 * static_cast<std::size_t>(cursor.target->vertexCount), 0.0f);
  }
  // Taken only on success, so after a failed reading the identities still differ and the next
  // reopening tries the headers again.
  cursor.headersIdentity = sd.identity;
  ++cursor.headerReads;
  return 1;
}

}  // namespace

std::unique_ptr<SDObjectCursor> OpenSDObjectCursor(std::unique_ptr<SDFile> file,
                                                   std::string_view name, std::string* error) {
  if (file == nullptr) {
    if (error != nullptr) *error = "no open file";
    return nullptr;
  }
  auto cursor = std::make_unique<SDObjectCursor>();
  cursor->file = std::move(file);
  cursor->targetName = name;
  if (!ReadCursorHeaders(*cursor)) {
    if (error != nullptr) *error = cursor->file->error;
    return nullptr;
  }
  return cursor;
}

// k is not checked here. targetRecordOffset counts from the first object record, and the 4 skips
// the frame number before it: a first block at 1000, blocks of 500 bytes and an offset of 40 give
// 2044 for k = 2.
std::int64_t SDObjectFrameOffset(const SDObjectCursor& cursor, std::int64_t k) {
  if (cursor.target == nullptr) return -1;
  return SDFrameBlockOffset(cursor.layout, k) + 4 + cursor.targetRecordOffset;
}

int ReadSDObjectCursorFrame(SDObjectCursor& cursor, std::int32_t fileFrame, SDObjectFrame& record,
                            std::vector<float>& vertices) {
  SDFile& file = *cursor.file;
  const std::size_t bufferSize =
      cursor.target != nullptr ? static_cast<std::size_t>(cursor.target->frameRecordSize) : 0;
  cursor.opened = ReopenSDFile(file, bufferSize) != 0;
  if (!cursor.opened) {
    cursor.error = file.error;
    return 0;
  }
  if (file.identity != cursor.headersIdentity && !ReadCursorHeaders(cursor)) {
    cursor.error = "the file changed and its headers do not read: " + file.error;
    CloseSDFileStream(file);
    cursor.loaded = false;
    return 0;
  }
  if (cursor.target == nullptr) {
    CloseSDFileStream(file);
    cursor.loaded = false;
    cursor.error = "the cursor follows no object of the file";
    return 0;
  }
  const SDObjectLayout& target = *cursor.target;
  // Widened to 64 bits so the subtraction cannot overflow. With firstFrame 10 and 5 frames, file
  // frames 10 to 14 give k 0 to 4, and 15 is outside.
  const std::int64_t k = std::int64_t{fileFrame} - file.header.firstFrame;
  const bool inside = k >= 0 && k < cursor.layout.frameCount;
  const std::int64_t offset = inside ? SDObjectFrameOffset(cursor, k) : 0;
  // The vertices follow the record, so the reads must keep this order; the chain stops at the
  // first failure. When the end check fails, `record` has already been overwritten.
  cursor.loaded = inside && SeekSDFrameRecord(file, offset, target.frameRecordSize) &&
                  ReadSDObjectFrame(file, record) &&
                  (target.vertexMode != 1 || ReadSDVertices(file, target.vertexCount, vertices)) &&
                  CheckSDRecordEnd(file, offset + target.frameRecordSize);
  // Closing a file that was being read leaves file.error alone, so the reason used below is still
  // the read's.
  CloseSDFileStream(file);
  if (inside && !cursor.loaded) {
    cursor.error = "frame " + std::to_string(fileFrame) + ": " + file.error;
    return 0;
  }
  return 1;
}

int RefreshSDObjectCursor(SDObjectCursor& cursor) {
  SDFile& file = *cursor.file;
  cursor.opened = ReopenSDFile(file) != 0;
  if (!cursor.opened) {
    cursor.error = file.error;
    return 0;
  }
  int ok = 1;
  // A failure here does not return at once, so that the stream is closed on this path too.
  if (file.identity != cursor.headersIdentity && !ReadCursorHeaders(cursor)) {
    cursor.error = "the file changed and its headers do not read: " + file.error;
    ok = 0;
  }
  CloseSDFileStream(file);
  return ok;
}

void FreeSDObjectCursor(std::unique_ptr<SDObjectCursor> cursor) {
  cursor.reset();
}

}  // namespace hyxel
