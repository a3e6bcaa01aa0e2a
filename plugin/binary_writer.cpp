/*
 * Collects written bytes in a fixed-size buffer and passes them on to a file or a byte vector when
 * the buffer is full. The first error sticks: later writes and flushes do nothing, so a caller may
 * write a whole structure and check once at the end.
 */
#include "plugin/binary_writer.h"

#include <cerrno>

namespace hyxel {

BinaryWriter::BinaryWriter(std::FILE* file) : file_(file) {
  if (file_ == nullptr) error_ = "no open file";
  buffer_.reserve(kBufferSize);
}

BinaryWriter::BinaryWriter(std::vector<unsigned char>& sink) : sink_(&sink) {
  buffer_.reserve(kBufferSize);
}

BinaryWriter::~BinaryWriter() {
  // The answer is dropped here, so call Flush beforehand to learn of a failed last write. The file
  // or vector must outlive the writer.
  Flush();
}

void BinaryWriter::WriteBytes(const void* data, std::size_t count) {
  if (!ok() || count == 0) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // A full buffer is emptied only when more bytes arrive, so `room` below is at least 1 and the
    // loop always advances.
    if (buffer_.size() == kBufferSize && !Flush()) return;
    const std::size_t room = kBufferSize - buffer_.size();
    const std::size_t now = count < room ? count : room;
    buffer_.insert(buffer_.end(), bytes, bytes + now);
    bytes += now;
    count -= now;
  }
}

void BinaryWriter::WriteZeros(std::size_t count) {
  static constexpr unsigned char kZeros[256] = {};
  while (ok() && count > 0) {
    const std::size_t now = count < sizeof(kZeros) ? count : sizeof(kZeros);
    WriteBytes(kZeros, now);
    count -= now;
  }
}

void BinaryWriter::WriteFixedText(std::string_view text, std::size_t fieldSize,
                                  std::string_view what) {
  // The field keeps at least one closing zero. With a field size of 8, "abc" becomes 3 bytes and 5
  // zeros, and 8 characters are refused with nothing written.
  if (text.size() >= fieldSize) {
    Fail(std::string(what) + " is " + std::to_string(text.size()) + " characters long; at most " +
         std::to_string(fieldSize - 1) + " fit");
    return;
  }
  WriteBytes(text.data(), text.size());
  WriteZeros(fieldSize - text.size());
}

bool BinaryWriter::Flush() {
  if (!ok()) return false;
  if (buffer_.empty()) return true;
  if (sink_ != nullptr) {
    sink_->insert(sink_->end(), buffer_.begin(), buffer_.end());
    written_ += buffer_.size();
    buffer_.clear();
    return true;
  }
  // Cleared so that an old error code is not reported for a short write that sets none.
  errno = 0;
  std::size_t put = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  // Flush the stream too, so that a full disk shows here and not only at the close.
  if (put == buffer_.size() && std::fflush(file_) != 0) put = 0;
  if (put != buffer_.size()) {
    const int code = errno;
    // With 1000 bytes already written and 40 of the next 100 accepted, this names byte 1040; when
    // the stream flush fails it names 1000.
    error_ = "write failed at byte " + std::to_string(written_ + put) + ": " +
             (code != 0 ? std::strerror(code) : "short write");
    return false;
  }
  written_ += put;
  buffer_.clear();
  return true;
}

void BinaryWriter::Fail(std::string_view reason) {
  if (ok()) error_ = std::string(reason);
}

}  // namespace hyxel
