#pragma once
// Checked little-endian writing, shared by every format writer.
//
// Values are collected in a buffer and written with large writes. Every write to the OS is
// checked; the first failure is kept as a readable reason ("write failed at byte 4096: No
// space left on device") and every later call does nothing, so a writer can emit a whole
// record and test ok() once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hyxel {

class BinaryWriter {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  // Writes to `file`, which the caller keeps owning; Flush() before closing it.
  explicit BinaryWriter(std::FILE* file);
  // Appends to `sink` instead of a file (fixtures, blocks built before they are written).
  explicit BinaryWriter(std::vector<unsigned char>& sink);
  ~BinaryWriter();  // flushes what is left; check Flush() yourself to see failures

  BinaryWriter(const BinaryWriter&) = delete;
  BinaryWriter& operator=(const BinaryWriter&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint64_t offset() const { return written_ + used_; }

  template <typename T>
  void Write(T value) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      value = std::bit_cast<T>(ByteSwap(std::bit_cast<Unsigned<T>>(value)));
    }
    if (used_ + sizeof(T) <= kBufferSize && ok()) {  // the common case: room in the buffer
      std::memcpy(buffer_.data() + used_, &value, sizeof(T));
      used_ += sizeof(T);
      return;
    }
    WriteBytes(&value, sizeof(T));
  }

  template <typename T, std::size_t N>
  void Write(const T (&values)[N]) {
    for (const T& value : values) Write(value);
  }

  void WriteBytes(const void* data, std::size_t count);
  void WriteZeros(std::size_t count);
  // Writes `text` into a field of exactly `fieldSize` bytes, zero-padded. Texts that do
  // not fit with their terminator are refused (the writer fails) rather than cut.
  void WriteFixedText(std::string_view text, std::size_t fieldSize, std::string_view what);

  // Hands the buffered bytes to the OS file; false once anything failed.
  bool Flush();
  // Marks the writer failed with a reason found by the caller.
  void Fail(std::string_view reason);

 private:
  template <typename T>
  using Unsigned = std::conditional_t<
      sizeof(T) == 8, std::uint64_t,
      std::conditional_t<sizeof(T) == 4, std::uint32_t,
                         std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
  template <typename U>
  static U ByteSwap(U value) {
    U out = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) out = (out << 8) | ((value >> (8 * i)) & 0xFF);
    return out;
  }

  std::FILE* file_ = nullptr;
  std::vector<unsigned char>* sink_ = nullptr;
  std::vector<unsigned char> buffer_;  // kBufferSize bytes, of which used_ are filled
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::string error_;
};

}  // namespace hyxel
