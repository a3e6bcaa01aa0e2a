// The zlib stream of a BlockInflater, started as a zlib-format stream with the default
// window.

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "formats/particles/block_inflater.h"

namespace hyxel {

namespace {

// Inflates one zlib stream piece by piece, appending to a single output buffer. The z_stream
// carries the decoding state from one Inflate call to the next and produced_ marks where the next
// bytes go, so successive calls need consecutive input and the same output. MakeZlibInflater hands
// out an instance only if its stream was initialised, and null otherwise.
class ZlibInflater final : public BlockInflater {
 public:
  ZlibInflater() { started_ = inflateInit(&stream_) == Z_OK; }
  ~ZlibInflater() override {
    if (started_) inflateEnd(&stream_);
  }
  // A member-wise copy would share zlib's heap state, which both destructors would then release.
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  bool started() const { return started_; }

  Status Inflate(std::span<const std::byte> input, std::span<std::byte> output) override {
    // zlib counts in uInt, which can be narrower than size_t; longer spans go through the loop in
    // several calls.
    constexpr std::size_t kMaxCall = std::numeric_limits<uInt>::max();
    std::size_t inputLeft = input.size();
    const std::byte* next = input.data();
    for (;;) {
      const std::size_t inputStep = std::min(inputLeft, kMaxCall);
      const std::size_t room = std::min(output.size() - produced_, kMaxCall);
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(next));
      stream_.avail_in = static_cast<uInt>(inputStep);
      stream_.next_out = reinterpret_cast<Bytef*>(output.data() + produced_);
      stream_.avail_out = static_cast<uInt>(room);
      const int result = inflate(&stream_, Z_NO_FLUSH);
      // With room 100 and avail_out 30 after the call, produced_ grows by 70.
      produced_ += room - stream_.avail_out;
      next += inputStep - stream_.avail_in;
      inputLeft -= inputStep - stream_.avail_in;
      unusedInput_ = inputLeft;
      // Tested before the full-output check, so a stream whose last byte exactly fills the output
      // reports kEnded.
      if (result == Z_STREAM_END) return Status::kEnded;
      if (result != Z_OK) {
        error_ = stream_.msg != nullptr ? stream_.msg : zError(result);
        return Status::kFailed;
      }
      // zlib reads a trailer that needs no output before it stops at a full output.
      if (produced_ == output.size()) return Status::kOutputFull;
      if (inputLeft == 0) return Status::kNeedInput;
    }
  }

 private:
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace

std::unique_ptr<BlockInflater> MakeZlibInflater() {
  auto inflater = std::make_unique<ZlibInflater>();
  if (!inflater->started()) return nullptr;
  return inflater;
}

}  // namespace hyxel
