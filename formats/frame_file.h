#pragma once
// The open and read steps that the frame readers share: a record with `path`, `file` and
// `error` fields, read from the start of its file through a BinaryReader.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "utilities/atomic_file.h"
#include "utilities/binary_reader.h"
#include "utilities/file_handle.h"
#include "utilities/file_probe.h"
#include "utilities/text_utils.h"

namespace hyxel {

// A new record holding the path and the file opened for reading; null when the path is
// empty or longer than kMaxTextLength, or the file does not open.
template <typename Record>
std::unique_ptr<Record> OpenFrameFile(const std::string& path) {
  auto record = std::make_unique<Record>();
  if (path.empty() || !CopyToOwnedBuffer(record->path, path)) return nullptr;
  record->file = OpenFile(path, "rb");
  if (record->file == nullptr) return nullptr;
  return record;
}

// A new record holding the path and an AtomicFile for writing it (its `output` field);
// null with `error` set to why when the path is empty or too long, or the temporary file
// cannot be created (with the system's reason).
template <typename Record>
std::unique_ptr<Record> OpenOutputFrameFile(const std::string& path, std::string& error) {
  auto record = std::make_unique<Record>();
  if (path.empty()) {
    error = "no file name given";
    return nullptr;
  }
  if (!CopyToOwnedBuffer(record->path, path)) {
    error = "the path is longer than " + std::to_string(kMaxTextLength) + " characters";
    return nullptr;
  }
  record->output = AtomicFile::Create(path, error);
  if (record->output == nullptr) return nullptr;
  return record;
}

// Runs `read(BinaryReader&)` over the record's file from its first byte. `clear()` drops
// what an earlier read loaded, before reading and again when the read fails. Answers 1,
// or 0 with the reason in `record.error`.
template <typename Record, typename Clear, typename Read>
int ReadFrameFile(Record& record, std::size_t bufferSize, Clear clear, Read read) {
  clear();
  record.error.clear();
  if (record.file == nullptr) {
    record.error = "the file is not open for reading";
    return 0;
  }
  if (std::fseek(record.file.get(), 0, SEEK_SET) != 0) {
    record.error = "the file cannot be positioned";
    return 0;
  }
  BinaryReader reader(record.file.get(), bufferSize);
  if (read(reader)) return 1;
  record.error = reader.error();
  clear();
  return 0;
}

}  // namespace hyxel
