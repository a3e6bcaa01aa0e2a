#pragma once
// Bounds-checked little-endian reading, shared by every cache format.
//
// A reader works either over an open file, through a bounded buffer refilled with large
// reads, or over a block of memory. It always knows its absolute offset and the size of
// its source, so a count read from a file can be checked against what the file can still
// hold before anything is allocated. The first failure is kept as a readable reason
// ("particle record 12 needs 114 bytes at byte 1724, but the file ends at 1800") and every
// later call fails at once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utilities/default_init_allocator.h"
#include "utilities/file_identity.h"

namespace hyxel {

// Decodes one little-endian value from raw bytes; the caller guarantees sizeof(T) bytes.
template <typename T>
inline T LoadLittleEndian(const std::byte* bytes) {
  static_assert(std::is_arithmetic_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    auto* raw = reinterpret_cast<unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
  }
  return value;
}

class BinaryReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;
  static constexpr std::size_t kMaxBufferSize = std::size_t{16} << 20;
  // ReadBytes reads a count this large that the buffer does not hold straight into place.
  static constexpr std::size_t kDirectReadSize = std::size_t{256} << 10;
  // The read buffer: bytes are read into it before they are looked at, so growing it
  // does not zero-fill it first.
  using Buffer = std::vector<std::byte, DefaultInitAllocator<std::byte>>;

  // Reads `file` from its current position; the size is taken from the file itself.
  // The buffer is at most kMaxBufferSize bytes, whatever the file's size. A `recycled`
  // buffer, handed back by an earlier reader's ReleaseBuffer, is read into unless it is
  // larger than `bufferSize`, so a file opened again and again needs no new buffer each
  // time and keeps no more memory than it asks for.
  explicit BinaryReader(std::FILE* file, std::size_t bufferSize = kDefaultBufferSize,
                        Buffer recycled = {});
  // Reads a memory block that must outlive the reader.
  explicit BinaryReader(std::span<const std::byte> data);

  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  bool ok() const { return error_.empty(); }
  // The reason of the first failure, empty while everything went well.
  const std::string& error() const { return error_; }

  std::uint64_t offset() const { return windowStart_ + position_; }
  std::uint64_t size() const { return size_; }
  // The identity of the file read, as its status gave it when the reader was made (the
  // default identity for a memory block).
  const FileIdentity& identity() const { return identity_; }
  std::uint64_t remaining() const { return ok() ? size_ - offset() : 0; }

  // Reads one arithmetic value; on failure `value` is left unchanged.
  template <typename T>
  bool Read(T& value, std::string_view what) {
    if (position_ + sizeof(T) > window_.size() && !Fill(sizeof(T), what)) return false;
    value = LoadLittleEndian<T>(window_.data() + position_);
    position_ += sizeof(T);
    return true;
  }

  // Reads a fixed array of arithmetic values, such as a float vector.
  template <typename T, std::size_t N>
  bool Read(T (&values)[N], std::string_view what) {
    const std::byte* bytes = Take(sizeof(T) * N, what);
    if (bytes == nullptr) return false;
    for (std::size_t i = 0; i < N; ++i) values[i] = LoadLittleEndian<T>(bytes + i * sizeof(T));
    return true;
  }

  // Copies `count` bytes to `out`; a large count is read from the file straight into it.
  bool ReadBytes(void* out, std::size_t count, std::string_view what);

  // Makes `count` bytes contiguous and returns them, valid until the next call; null on
  // failure. A count larger than the buffer grows it, so check the count first.
  const std::byte* Take(std::size_t count, std::string_view what) {
    if (position_ + count > window_.size()) return TakeRefilled(count, what);
    const std::byte* bytes = window_.data() + position_;
    position_ += count;
    return bytes;
  }

  bool Skip(std::uint64_t count, std::string_view what);
  bool Seek(std::uint64_t absoluteOffset, std::string_view what);

  // Succeeds when at least `count` bytes remain; use it before allocating for a count
  // read from the file. `count` may be the product of a count and an element size: pass
  // it through CheckedMultiply so an overflow is refused too.
  bool Require(std::uint64_t count, std::string_view what);

  // Records a failure found by the caller (a bad magic, a count out of range) with the
  // current offset; answers false so it can end a read in one line.
  bool Fail(std::string_view reason);
  // The same for a failure found at another offset of the source (by a positioned read).
  bool Fail(std::string_view reason, std::uint64_t at);

  // Hands the buffer over for a later reader; this reader then reads nothing more.
  Buffer ReleaseBuffer();

 private:
  void SetError(std::string message);
  bool Fill(std::size_t count, std::string_view what);
  const std::byte* TakeRefilled(std::size_t count, std::string_view what);
  bool RunsShort(std::uint64_t count, std::string_view what);
  bool ReadDirect(std::byte* out, std::size_t count, std::string_view what);

  std::FILE* file_ = nullptr;
  Buffer buffer_;                      // file mode only
  std::span<const std::byte> window_;  // the bytes available without touching the file
  std::uint64_t windowStart_ = 0;      // absolute offset of window_[0]
  std::size_t position_ = 0;           // offset inside window_
  std::uint64_t size_ = 0;
  FileIdentity identity_;
  std::size_t bufferSize_ = 0;
  std::string error_;
};

// Multiplies two sizes read from a file; false when the product does not fit 64 bits.
bool CheckedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product);

}  // namespace hyxel
