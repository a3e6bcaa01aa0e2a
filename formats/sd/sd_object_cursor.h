#pragma once
// SDObjectCursor: follows one named object of an SD file, computing where its record lies
// in any frame block from the object headers. The file is reopened for every frame read;
// when it is no longer the one the headers came from (the simulator rewrote it), the headers
// are read again and the object is looked for by its name again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_frame_layout.h"
#include "formats/sd/sd_records.h"

namespace hyxel {

struct SDObjectLayout {
  std::int32_t vertexMode = 0;  // the vertexAnimated byte, sign-extended; 1 = "vertex" mode
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;
  std::int64_t headerSize = 0;
  std::int64_t geometrySize = 0;
  std::int64_t frameRecordSize = 0;
};

struct SDObjectCursor {
  std::unique_ptr<SDFile> file;
  std::vector<SDObjectLayout> layouts;  // one per object
  const SDObjectLayout* target = nullptr;
  std::int32_t targetIndex = -1;
  std::vector<float> vertices;  // 3 floats per vertex of the target
  SDFrameLayout layout;
  std::int64_t targetRecordOffset = 0;  // from the start of a block to the target's record
  std::string targetName;               // the name the target is found by
  FileIdentity headersIdentity;         // of the file the object headers were read from
  std::uint64_t headerReads = 0;        // how often the headers were read: changes with them
  bool loaded = false;                  // the last frame read lay inside the file's range
  bool opened = false;                  // the last read opened the file
  std::string error;                    // the reason of the last failure
};

// Takes over `file` (opened by the caller, at its start), reads the header and every object
// header, and targets the object named `name` (the last one when several share it; none
// when `name` is empty or no object has it). Null when the file is null, cannot be read,
// its frame blocks do not fit in it, or it is older than version 6; `error` then says why.
std::unique_ptr<SDObjectCursor> OpenSDObjectCursor(std::unique_ptr<SDFile> file,
                                                   std::string_view name,
                                                   std::string* error = nullptr);

// The offset of the target's record in the block with index k (k = frame - firstFrame);
// -1 without a target.
std::int64_t SDObjectFrameOffset(const SDObjectCursor& cursor, std::int64_t k);

// Reopens the file (reading the headers again when it changed) and reads the target's record
// of file frame `fileFrame` into `record` (and its vertices into `vertices` in "vertex"
// mode), then closes the file; sets `loaded` and `opened`. A frame outside the range clears
// `loaded` and answers 1. 0 with `error` set when the file cannot be reopened, its changed
// headers do not read, there is no target, or the record is not where the headers say.
int ReadSDObjectCursorFrame(SDObjectCursor& cursor, std::int32_t fileFrame, SDObjectFrame& record,
                            std::vector<float>& vertices);

// Reopens the file only to read the headers again when it changed, then closes it: for a
// caller that reads no frame now but must see a rewritten file's new range. 0 with `error`
// set when the file cannot be reopened or its changed headers do not read.
int RefreshSDObjectCursor(SDObjectCursor& cursor);

void FreeSDObjectCursor(std::unique_ptr<SDObjectCursor> cursor);

}  // namespace hyxel
