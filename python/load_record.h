#pragma once
// Opening and reading one frame record without holding the interpreter lock.

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "python/arguments.h"
#include "python/python_errors.h"

namespace hyxel::python {

// Opens `path` with open(path, false), reads it with read(record) and closes its file,
// with the GIL released; the record, shared so that arrays over it can keep it alive.
// Raises hyxel.FormatError naming the file with the reader's reason, or before opening it
// when it is no regular file (a FIFO would block the open and the read).
template <typename Record, typename Open, typename Read, typename Close>
std::shared_ptr<Record> LoadRecord(const std::string& path, Open open, Read read, Close close) {
  CheckReadablePath(path);
  std::shared_ptr<Record> record;
  std::string reason;
  {
    pybind11::gil_scoped_release release;
    std::unique_ptr<Record> opened = open(path, false);
    if (opened == nullptr) {
      reason = OpenFailureReason(path);
    } else if (read(opened.get()) != 1) {
      reason = opened->error.empty() ? "the frame does not read" : opened->error;
    } else {
      close(opened.get());
      record = std::move(opened);
    }
  }
  if (record == nullptr) ThrowFormatError(path, reason);
  return record;
}

}  // namespace hyxel::python
