#pragma once
// An open SD scene file: its path, the stream it is read from or written to, the header,
// and one scratch copy of each record the primitives read or write.
//
// Reading goes through a bounds-checked reader, so a count or length that the rest of the
// file cannot hold fails the read with a reason in `error`. Writing goes to a temporary
// file beside the target that replaces it only when CloseSDFileStream succeeds, so a
// failed export never destroys the file that was there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/sd/sd_records.h"
#include "utilities/atomic_file.h"
#include "utilities/binary_reader.h"
#include "utilities/binary_writer.h"
#include "utilities/file_handle.h"
#include "utilities/file_identity.h"

namespace hyxel {

struct SDFile {
  std::string path;  // at most kMaxTextLength characters

  // Reading: the OS stream and the reader over it (both null while closed).
  FileHandle stream;
  std::unique_ptr<BinaryReader> reader;
  // The reader's buffer while the stream is closed, kept so that reading a frame through a
  // reopened file needs no new buffer.
  BinaryReader::Buffer readBuffer;
  // Writing: the temporary file and the writer over it.
  std::unique_ptr<AtomicFile> output;
  std::unique_ptr<BinaryWriter> writer;
  // The identity of the file as last opened for reading: the readers that keep the object
  // headers compare it at every reopening, to read them again when the file was rewritten.
  FileIdentity identity;

  SDHeader header;
  SDObjectHeader objectHeader;  // scratch
  float vertex[3] = {};         // scratch
  SDFace face;                  // scratch
  SDCameraHeader cameraHeader;
  std::int32_t frameNumber = -1;
  SDObjectFrame objectFrame;  // scratch
  SDCameraFrame cameraFrame;

  std::string error;  // the reason of the last failure
};

inline bool IsSDFileOpen(const SDFile& file) {
  return file.reader != nullptr || file.writer != nullptr;
}

// Opens `path` for reading, or creates it (through a temporary) for writing. Null when the
// file cannot be opened or the path is longer than kMaxTextLength; `error`, when given,
// then says why.
std::unique_ptr<SDFile> OpenSDFile(const std::string& path, bool forWriting,
                                   std::string* error = nullptr);

// Opens the file's path for reading again, from the start, keeping every record, and takes
// the identity of the file it opened. A small `bufferSize` suits reading one frame block. 0
// with `error` set when it cannot be opened.
int ReopenSDFile(SDFile& file, std::size_t bufferSize = BinaryReader::kDefaultBufferSize);

// Closes the stream and keeps the records. For a file being written this flushes the data
// and renames the temporary over the target; 0 with `error` set when any write or the
// close failed (the target is then left as it was).
int CloseSDFileStream(SDFile& file);

// Closes the stream (as CloseSDFileStream) and frees the record; answers what the close did.
int CloseSDFile(std::unique_ptr<SDFile> file);

// Moves a file opened for reading to `offset`, absolute or from the current position.
// 0 with `error` set when the position lies outside the file.
int SeekSDFile(SDFile& file, std::int64_t offset, bool fromCurrent);

// The current byte offset of the reader or writer; 0 when closed.
std::uint64_t SDFileOffset(const SDFile& file);

}  // namespace hyxel
