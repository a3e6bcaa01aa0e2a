// Checked little-endian writing.

#include "utilities/binary_writer.h"

#include <cerrno>

namespace hyxel {

// Collects bytes in a buffer of kBufferSize and passes them on in blocks, to a stdio stream or to
// the end of a caller's vector. WriteZeros and WriteFixedText go through WriteBytes, which calls
// Flush when the buffer is full. They all share error_: the first failure fills it, and later
// writes and flushes then do nothing.
BinaryWriter::BinaryWriter(std::FILE* file) : file_(file) {
  if (file_ == nullptr) error_ = "no open file";
  buffer_.resize(kBufferSize);
}

BinaryWriter::BinaryWriter(std::vector<unsigned char>& sink) : sink_(&sink) {
  buffer_.resize(kBufferSize);
}

BinaryWriter::~BinaryWriter() {
  Flush();
}

void BinaryWriter::WriteBytes(const void* data, std::size_t count) {
  if (!ok() || count == 0) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // A buffer filled exactly to the end stays until more bytes come. Flush empties it, so room
    // below is at least 1 and the loop advances.
    if (used_ == kBufferSize && !Flush()) return;
    const std::size_t room = kBufferSize - used_;
    const std::size_t now = count < room ? count : room;
    std::memcpy(buffer_.data() + used_, bytes, now);
    used_ += now;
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
  // An equal size is refused too, since the terminator needs a byte: a field of 32 takes 31
  // characters and one zero.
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
  if (used_ == 0) return true;
  if (sink_ != nullptr) {
    sink_->insert(sink_->end(), buffer_.data(), buffer_.data() + used_);
    written_ += used_;
    used_ = 0;
    return true;
  }
  // Cleared so that a short write that sets no errno is not reported with an older call's code.
  errno = 0;
  std::size_t put = std::fwrite(buffer_.data(), 1, used_, file_);
  // Flush the stream too, so that a full disk shows here and not only at the close.
  if (put == used_ && std::fflush(file_) != 0) put = 0;
  if (put != used_) {
    const int code = errno;
    error_ = "write failed at byte " + std::to_string(written_ + put) + ": " +
             (code != 0 ? std::strerror(code) : "short write");
    return false;
  }
  written_ += put;
  used_ = 0;
  return true;
}

void BinaryWriter::Fail(std::string_view reason) {
  if (ok()) error_ = std::string(reason);
}

}  // namespace hyxel
