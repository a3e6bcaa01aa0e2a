#pragma once
// One zlib-format stream (zlib header, deflate data, Adler-32 trailer) inflated into an
// output of known size from input handed over in steps, through the fastest inflate
// library of the build: ISA-L when it was found, zlib otherwise. Both are built where both
// exist, so each can be tested against the same streams.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace hyxel {

enum class InflateLibrary { kZlib, kIsal };

class BlockInflater {
 public:
  enum class Status {
    kNeedInput,   // every input byte was used; the stream goes on and the output has room
    kOutputFull,  // the output is full and the stream has not ended (its trailer or more data
                  // may follow)
    kEnded,       // the stream ended; unusedInput() bytes of the last step follow it
    kFailed,      // the stream is corrupt: error() says how
  };

  virtual ~BlockInflater() = default;

  // Inflates `input` into `output` after the produced() bytes already there. When the output
  // fills up, the rest of the input is still read as far as the stream's end, so that a
  // stream that ends there is reported kEnded. `output` must be the same buffer every call.
  virtual Status Inflate(std::span<const std::byte> input, std::span<std::byte> output) = 0;

  std::size_t produced() const { return produced_; }
  std::size_t unusedInput() const { return unusedInput_; }
  const std::string& error() const { return error_; }

 protected:
  std::size_t produced_ = 0;
  std::size_t unusedInput_ = 0;
  std::string error_;
};

// The libraries this build holds, fastest first; the first is the one the readers use.
std::span<const InflateLibrary> BuiltInflateLibraries();
std::string_view InflateLibraryName(InflateLibrary library);

// A new stream of `library`, which must be built; null when the library cannot start one.
std::unique_ptr<BlockInflater> MakeBlockInflater(InflateLibrary library);
// A new stream of the fastest library built.
std::unique_ptr<BlockInflater> MakeBlockInflater();

}  // namespace hyxel
