// Bounds-checked little-endian reading.

#include "utilities/binary_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace hyxel {

namespace {

std::string Describe(std::string_view what) {
  return what.empty() ? "data" : std::string(what);
}

}  // namespace

BinaryReader::BinaryReader(std::FILE* file, std::size_t bufferSize, Buffer recycled)
    : file_(file),
      buffer_(std::move(recycled)),
      bufferSize_(std::clamp<std::size_t>(bufferSize, 64, kMaxBufferSize)) {
  if (buffer_.size() > bufferSize_) buffer_ = {};
  if (file_ == nullptr) {
    SetError("no open file");
    return;
  }
  // The size comes from the file's status, which costs one call instead of two seeks.
  const off_t start = ftello(file_);
  struct stat status {};
  if (start < 0 || ::fstat(::fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) {
    SetError("not a regular file that can be positioned");
    return;
  }
  const off_t end = status.st_size;
  if (end < start) {
    SetError("the file is shorter than its read position");
    return;
  }
  windowStart_ = static_cast<std::uint64_t>(start);
  size_ = static_cast<std::uint64_t>(end);
  identity_ = IdentityOf(status);
}

BinaryReader::BinaryReader(std::span<const std::byte> data) : window_(data), size_(data.size()) {}

void BinaryReader::SetError(std::string message) {
  error_ = std::move(message);
  // Empty the window so that the inline fast paths fail from now on too.
  windowStart_ += position_;
  window_ = {};
  position_ = 0;
}

bool BinaryReader::RunsShort(std::uint64_t count, std::string_view what) {
  if (!ok()) return false;
  SetError(Describe(what) + " needs " + std::to_string(count) + " bytes at byte " +
           std::to_string(offset()) + ", but the file ends at byte " + std::to_string(size_));
  return false;
}

bool BinaryReader::Fail(std::string_view reason) {
  if (ok()) SetError(std::string(reason) + " (at byte " + std::to_string(offset()) + ")");
  return false;
}

bool BinaryReader::Fail(std::string_view reason, std::uint64_t at) {
  if (ok()) SetError(std::string(reason) + " (at byte " + std::to_string(at) + ")");
  return false;
}

bool BinaryReader::Fill(std::size_t count, std::string_view what) {
  if (!ok()) return false;
  if (count > size_ - offset()) return RunsShort(count, what);
  if (file_ == nullptr) return RunsShort(count, what);  // memory blocks never refill

  // Keep the unread tail, then top the buffer up with one large read; never larger than
  // what is left of the file, so a small file takes no buffer of the full size.
  const std::size_t tail = window_.size() - position_;
  const std::size_t capacity = std::max(
      static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize_, size_ - offset())), count);
  if (buffer_.size() < capacity) {
    Buffer grown(capacity);
    std::copy_n(window_.data() + position_, tail, grown.data());
    buffer_.swap(grown);
  } else if (tail > 0) {
    std::memmove(buffer_.data(), window_.data() + position_, tail);
  }
  windowStart_ += position_;
  position_ = 0;
  const std::uint64_t left = size_ - windowStart_ - tail;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(capacity - tail, left));
  const std::size_t got = std::fread(buffer_.data() + tail, 1, wanted, file_);
  window_ = std::span<const std::byte>(buffer_.data(), tail + got);
  if (window_.size() < count) {
    // The file shrank or failed under us: report it as what it is.
    SetError(Describe(what) + " could not be read at byte " + std::to_string(offset()) +
             (std::ferror(file_) ? ": read error" : ": the file ended early"));
    return false;
  }
  return true;
}

BinaryReader::Buffer BinaryReader::ReleaseBuffer() {
  if (ok()) SetError("reader closed");  // short enough to need no allocation
  file_ = nullptr;
  return std::move(buffer_);
}

bool BinaryReader::ReadBytes(void* out, std::size_t count, std::string_view what) {
  if (file_ != nullptr && count >= kDirectReadSize && position_ + count > window_.size()) {
    return ReadDirect(static_cast<std::byte*>(out), count, what);
  }
  const std::byte* bytes = Take(count, what);
  if (bytes == nullptr) return false;
  if (count > 0) std::memcpy(out, bytes, count);
  return true;
}

// Copies what the buffer holds, then reads the rest straight into `out`, so that a large
// array passes through memory once instead of through the buffer first.
bool BinaryReader::ReadDirect(std::byte* out, std::size_t count, std::string_view what) {
  if (!Require(count, what)) return false;
  const std::uint64_t start = offset();
  const std::size_t buffered = window_.size() - position_;
  if (buffered > 0) std::memcpy(out, window_.data() + position_, buffered);
  // The stream stands at the end of the window, which is now used up.
  windowStart_ += window_.size();
  window_ = {};
  position_ = 0;
  const std::size_t rest = count - buffered;
  const std::size_t got = std::fread(out + buffered, 1, rest, file_);
  windowStart_ += got;
  if (got < rest) {
    SetError(Describe(what) + " could not be read at byte " + std::to_string(start) +
             (std::ferror(file_) ? ": read error" : ": the file ended early"));
    return false;
  }
  return true;
}

// An error empties the window, so after one every Take with a count ends up here.
const std::byte* BinaryReader::TakeRefilled(std::size_t count, std::string_view what) {
  if (!ok() || !Fill(count, what)) return nullptr;
  const std::byte* bytes = window_.data() + position_;
  position_ += count;
  return bytes;
}

bool BinaryReader::Require(std::uint64_t count, std::string_view what) {
  if (!ok()) return false;
  if (count > size_ - offset()) return RunsShort(count, what);
  return true;
}

bool BinaryReader::Skip(std::uint64_t count, std::string_view what) {
  if (!Require(count, what)) return false;
  return Seek(offset() + count, what);
}

bool BinaryReader::Seek(std::uint64_t absoluteOffset, std::string_view what) {
  if (!ok()) return false;
  if (absoluteOffset > size_) {
    SetError(Describe(what) + " lies at byte " + std::to_string(absoluteOffset) +
             ", past the end of the file at byte " + std::to_string(size_));
    return false;
  }
  if (absoluteOffset >= windowStart_ && absoluteOffset <= windowStart_ + window_.size()) {
    position_ = static_cast<std::size_t>(absoluteOffset - windowStart_);
    return true;
  }
  if (file_ == nullptr ||
      absoluteOffset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return Fail("cannot seek to byte " + std::to_string(absoluteOffset));
  }
  if (fseeko(file_, static_cast<off_t>(absoluteOffset), SEEK_SET) != 0) {
    return Fail("cannot seek to byte " + std::to_string(absoluteOffset));
  }
  windowStart_ = absoluteOffset;
  window_ = {};
  position_ = 0;
  return true;
}

bool CheckedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return false;
  product = a * b;
  return true;
}

}  // namespace hyxel
