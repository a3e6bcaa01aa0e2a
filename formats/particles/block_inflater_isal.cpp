// The ISA-L stream of a BlockInflater: ISA-L's inflate with its zlib wrapper, which checks
// the header and the Adler-32 trailer as zlib does.
#ifdef HYXEL_HAVE_ISAL

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "formats/particles/block_inflater.h"

namespace hyxel {

namespace {

const char* IsalError(int result) {
  switch (result) {
    case ISAL_INVALID_BLOCK:
      return "invalid deflate block";
    case ISAL_INVALID_SYMBOL:
      return "invalid code in the deflate data";
    case ISAL_INVALID_LOOKBACK:
      return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
      return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
      return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
      return "incorrect data check";
    case ISAL_NEED_DICT:
      return "the stream needs a preset dictionary";
    default:
      return "inflate error";
  }
}

class IsalInflater final : public BlockInflater {
 public:
  // The state holds the 32 KiB window and its tables: it lives on the heap.
  IsalInflater() : state_(std::make_unique<inflate_state>()) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;
  }

  Status Inflate(std::span<const std::byte> input, std::span<std::byte> output) override {
    constexpr std::size_t kMaxCall = std::numeric_limits<std::uint32_t>::max();
    std::size_t used = 0;  // bytes of `input` the stream has taken
    // Bytes taken in an earlier call that the stream handed back: at its end ISA-L returns
    // what it had read ahead, which can be more than the last step gave it.
    std::size_t handedBack = 0;
    for (;;) {
      const std::size_t inputLeft = input.size() - used;
      const std::size_t inputStep = std::min(inputLeft, kMaxCall);
      // A full output gets a one-byte scratch: the stream may still read its trailer, and
      // a byte written there means it holds more data than the output takes.
      const bool full = produced_ == output.size();
      std::byte scratch{};
      const std::size_t room = full ? 1 : std::min(output.size() - produced_, kMaxCall);
      state_->next_in =
          reinterpret_cast<std::uint8_t*>(const_cast<std::byte*>(input.data() + used));
      state_->avail_in = static_cast<std::uint32_t>(inputStep);
      state_->next_out =
          reinterpret_cast<std::uint8_t*>(full ? &scratch : output.data() + produced_);
      state_->avail_out = static_cast<std::uint32_t>(room);
      const int result = isal_inflate(state_.get());
      const std::size_t written = room - state_->avail_out;
      if (state_->avail_in > inputStep) {
        const std::size_t back = state_->avail_in - inputStep;
        const std::size_t ofThisCall = std::min(back, used);
        used -= ofThisCall;
        handedBack += back - ofThisCall;
      } else {
        used += inputStep - state_->avail_in;
      }
      unusedInput_ = input.size() - used + handedBack;
      if (result != ISAL_DECOMP_OK) {
        error_ = IsalError(result);
        return Status::kFailed;
      }
      if (state_->block_state == ISAL_BLOCK_FINISH) {
        // ISA-L reads input ahead into a bit buffer: whole bytes left there follow the
        // stream too.
        unusedInput_ += static_cast<std::size_t>(std::max(state_->read_in_length, 0) / 8);
        if (!full) produced_ += written;
        return full && written > 0 ? Status::kOutputFull : Status::kEnded;
      }
      if (full) {
        if (written > 0) return Status::kOutputFull;
      } else {
        produced_ += written;
      }
      if (used == input.size() || (written == 0 && state_->avail_in == inputStep)) {
        // Out of input, or a call that moved nothing: hand back what there is.
        return produced_ == output.size() ? Status::kOutputFull : Status::kNeedInput;
      }
    }
  }

 private:
  std::unique_ptr<inflate_state> state_;
};

}  // namespace

std::unique_ptr<BlockInflater> MakeIsalInflater() {
  return std::make_unique<IsalInflater>();
}

}  // namespace hyxel

#endif  // HYXEL_HAVE_ISAL
