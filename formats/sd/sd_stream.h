#pragma once
// SDStream: reads any frame of a whole SD scene (every object's frame record and, for
// vertex-animated objects, its vertices) straight from the frame's block, whose offset it
// computes from the object headers. The file is reopened by its path for every frame read
// and closed again, so no file stays open between reads; when the file opened is no longer
// the one the headers came from (the simulator rewrote it), the headers are read again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_frame_layout.h"
#include "formats/sd/sd_records.h"

namespace hyxel {

struct SDStream {
  bool loaded = false;  // the last frame read lay inside the file's range
  std::unique_ptr<SDFile> file;
  std::vector<SDObjectHeader> objects;
  std::vector<SDObjectFrame> frames;         // one per object
  std::vector<std::vector<float>> vertices;  // one per object; empty until first read
  SDFrameLayout layout;
  FileIdentity headersIdentity;   // of the file the object headers were read from
  std::uint64_t headerReads = 0;  // how often the headers were read: changes with them
  std::string error;              // the reason of the last failure
};

// Opens the file, reads the header and every object header (skipping the geometry) and
// checks that the frame blocks lie inside the file. The file stream is left open. Null
// when the file cannot be opened or read, or is older than version 6 (frames of older
// files can only be read in order); `error`, when given, then says why.
std::unique_ptr<SDStream> OpenSDStream(const std::string& path, std::string* error = nullptr);

// The offset of the frame block with index k (k = frame - firstFrame).
std::int64_t SDStreamFrameOffset(const SDStream& stream, std::int64_t k);

// Reads file frame `fileFrame` into `frames` and `vertices` (and, with a camera, the file's
// camera frame record) and sets `loaded`; a frame outside the range clears `loaded`, reads
// nothing and answers 1. The headers are read again first when the file changed. 0 with
// `error` set when the file cannot be reopened (the previous frame's records stay), its
// changed headers do not read (the previous ones stay) or its block is not as the headers
// say (`loaded` is then cleared).
int ReadSDStreamFrame(SDStream& stream, std::int32_t fileFrame);

// Reopens the file only to read the headers again when it changed, then closes it: for a
// caller that reads no frame now but must see a rewritten file's new range. 0 with `error`
// set when the file cannot be reopened or its changed headers do not read.
int RefreshSDStream(SDStream& stream);

void FreeSDStream(std::unique_ptr<SDStream> stream);

}  // namespace hyxel
