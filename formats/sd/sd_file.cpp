// Opening, closing and freeing SD scene files.

#include "formats/sd/sd_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "utilities/text_utils.h"

namespace hyxel {

namespace {

int Refuse(SDFile& file, std::string reason) {
  file.error = std::move(reason);
  return 0;
}

// Closes the reader, keeping its buffer for the next reopening.
void DropReader(SDFile& file) {
  // Without a reader the kept buffer stays as it is, so reopening after a close, which drops
  // twice, does not lose it.
  if (file.reader == nullptr) return;
  file.readBuffer = file.reader->ReleaseBuffer();
  file.reader.reset();
}

}  // namespace

std::unique_ptr<SDFile> OpenSDFile(const std::string& path, bool forWriting, std::string* error) {
  auto file = std::make_unique<SDFile>();
  if (!CopyToOwnedBuffer(file->path, path) || path.empty()) {
    if (error != nullptr) {
      *error = path.empty() ? "no file name given"
                            : "the path is longer than " + std::to_string(kMaxTextLength) +
                                  " characters: " + path;
    }
    return nullptr;
  }
  if (forWriting) {
    std::string reason;
    file->output = AtomicFile::Create(path, reason);
    if (file->output == nullptr) {
      if (error != nullptr) *error = reason;
      return nullptr;
    }
    file->writer = std::make_unique<BinaryWriter>(file->output->file());
    return file;
  }
  if (!ReopenSDFile(*file)) {
    // The reason lives in the record that the return destroys, so it is copied out first.
    if (error != nullptr) *error = file->error;
    return nullptr;
  }
  return file;
}

int ReopenSDFile(SDFile& file, std::size_t bufferSize) {
  // The reader works on a raw pointer to the stream, so it goes before the assignment below
  // replaces the old stream.
  DropReader(file);
  file.stream = OpenFile(file.path, "rb");
  if (file.stream == nullptr) {
    return Refuse(file, "cannot open " + file.path + ": " + std::strerror(errno));
  }
  // The reader buffers for itself; a second buffer in the stream would only add copies and
  // system calls to every reopening.
  std::setvbuf(file.stream.get(), nullptr, _IONBF, 0);
  file.reader =
      std::make_unique<BinaryReader>(file.stream.get(), bufferSize, std::move(file.readBuffer));
  if (!file.reader->ok()) {
    // The text is copied before DropReader destroys the reader it comes from.
    std::string reason = file.path + ": " + file.reader->error();
    DropReader(file);
    file.stream.reset();
    return Refuse(file, std::move(reason));
  }
  // Reached only on success: after a failed reopening the identity is still that of the last file
  // that opened.
  file.identity = file.reader->identity();
  return 1;
}

int CloseSDFileStream(SDFile& file) {
  DropReader(file);
  file.stream.reset();
  if (file.writer == nullptr) return 1;
  // The flush needs the temporary file still there, the reason is copied before the writer goes,
  // and the writer goes before Commit or Abandon ends the file under it. Both members are null
  // afterwards, so a second close answers 1 even when this one failed.
  const bool written = file.writer->Flush();
  std::string reason = file.writer->error();
  file.writer.reset();
  std::unique_ptr<AtomicFile> output = std::move(file.output);
  if (!written) {
    output->Abandon();
    return Refuse(file, "cannot write " + file.path + ": " + reason);
  }
  if (!output->Commit(reason)) return Refuse(file, std::move(reason));
  return 1;
}

int CloseSDFile(std::unique_ptr<SDFile> file) {
  return file == nullptr ? 1 : CloseSDFileStream(*file);
}

int SeekSDFile(SDFile& file, std::int64_t offset, bool fromCurrent) {
  if (file.reader == nullptr) return Refuse(file, "the file " + file.path + " is not open");
  const std::int64_t base = fromCurrent ? static_cast<std::int64_t>(file.reader->offset()) : 0;
  // With the reader at byte 100, a relative offset of -100 reaches byte 0 and -101 is refused. An
  // absolute seek has base 0, so any negative offset fails here; positions past the end are left
  // to the reader's Seek.
  if (offset < -base || offset > std::numeric_limits<std::int64_t>::max() - base) {
    return Refuse(file,
                  "cannot seek to byte " + std::to_string(base + offset) + " of " + file.path);
  }
  if (!file.reader->Seek(static_cast<std::uint64_t>(base + offset), "position")) {
    return Refuse(file, file.reader->error());
  }
  return 1;
}

std::uint64_t SDFileOffset(const SDFile& file) {
  if (file.reader != nullptr) return file.reader->offset();
  if (file.writer != nullptr) return file.writer->offset();
  return 0;
}

}  // namespace hyxel
