// Each inflate library decides every block (whole, cut, trailing bytes, corrupt) as zlib does.

#include "formats/particles/block_inflater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

using testing::Bytes;
using testing::Deflate;

// What feeding a whole block in steps of `step` bytes came to, decided as the HXC reader
// decides it.
struct Outcome {
  // An empty block never enters the feeding loop, so this start value is also its result.
  BlockInflater::Status last = BlockInflater::Status::kNeedInput;
  std::size_t produced = 0;
  std::size_t afterEnd = 0;  // block bytes left once the stream ended
  std::string error;
  // Holds just the bytes produced, not the whole output buffer.
  Bytes output;
};

// Hands the block over slice by slice and stops at the first status other than kNeedInput. Every
// call gets the whole output buffer, so the inflater itself must remember how far it has filled
// it. The step must be above 0, or the loop would not advance.
Outcome Feed(InflateLibrary library, const Bytes& block, std::size_t outputSize, std::size_t step) {
  Outcome outcome;
  auto inflater = MakeBlockInflater(library);
  EXPECT_NE(inflater, nullptr);
  if (inflater == nullptr) return outcome;
  std::vector<std::byte> output(outputSize);
  for (std::size_t at = 0; at < block.size(); at += step) {
    // The last slice may be shorter: 10 bytes in steps of 4 are handed over as 4, 4 and 2.
    const std::size_t size = std::min(step, block.size() - at);
    const auto* input = reinterpret_cast<const std::byte*>(block.data() + at);
    outcome.last = inflater->Inflate(std::span(input, size), output);
    if (outcome.last == BlockInflater::Status::kEnded) {
      // Adds what the inflater left of this slice to the slices it never saw. If a 10-byte block
      // in steps of 4 ends in its second slice with 1 byte unused, the sum is 1 + 10 - 4 - 4 = 3.
      outcome.afterEnd = inflater->unusedInput() + block.size() - at - size;
      break;
    }
    if (outcome.last != BlockInflater::Status::kNeedInput) break;
  }
  outcome.produced = inflater->produced();
  outcome.error = inflater->error();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(output.data());
  outcome.output.assign(bytes, bytes + outcome.produced);
  return outcome;
}

Bytes Values(std::size_t count) {
  Bytes values(count);
  // The fixed seed gives the same bytes, and so the same stream, on every run.
  std::mt19937 random(3);
  // Runs of repeated bytes among random ones, so the stream mixes literals and matches.
  for (std::size_t i = 0; i < count; ++i) {
    // In every group of 97 bytes the first 40 repeat the group number, cut to eight bits, and the
    // other 57 are random. Byte 200 is the seventh of group 2 and so holds 2.
    values[i] = static_cast<std::uint8_t>(i % 97 < 40 ? i / 97 : random());
  }
  return values;
}

TEST(BlockInflaterTest, DecidesEveryStreamAsZlibDoes) {
  using Status = BlockInflater::Status;
  const Bytes values = Values(200'000);
  const Bytes stream = Deflate(values);
  Bytes trailing = stream;
  trailing.insert(trailing.end(), {1, 2, 3});
  // A zlib stream ends in a four-byte check value. With three of them gone all the data still
  // comes out, but the end cannot be confirmed, hence kOutputFull and not kEnded.
  const Bytes noCheck(stream.begin(), stream.end() - 3);
  const Bytes half(stream.begin(), stream.begin() + stream.size() / 2);
  Bytes corrupt = stream;
  corrupt[corrupt.size() / 2] ^= 0x55;
  Bytes badCheck = stream;
  // The data stays intact here, so only a library that compares the check value can notice the
  // change.
  badCheck.back() ^= 0x01;
  struct Case {
    const char* what;
    // A reference, so the byte vectors above must outlive the table.
    const Bytes& block;
    std::size_t outputSize;
    // Handed over in one step:
    Status last;
    // For a case that does not fail, 0 means that the exact number is left open and must only be
    // below the full size.
    std::size_t produced;
    std::size_t afterEnd;
  };
  const Case cases[] = {
      {"whole stream", stream, values.size(), Status::kEnded, values.size(), 0},
      {"three bytes after the stream", trailing, values.size(), Status::kEnded, values.size(), 3},
      {"check value cut off", noCheck, values.size(), Status::kOutputFull, values.size(), 0},
      {"half of the stream", half, values.size(), Status::kNeedInput, 0, 0},
      {"output larger than the stream", stream, values.size() + 10, Status::kEnded, values.size(),
       0},
      {"output smaller than the stream", stream, values.size() - 10, Status::kOutputFull,
       values.size() - 10, 0},
      {"corrupt data", corrupt, values.size(), Status::kFailed, 0, 0},
      {"wrong check value", badCheck, values.size(), Status::kFailed, 0, 0},
  };
  for (const Case& c : cases) {
    for (const InflateLibrary library : BuiltInflateLibraries()) {
      SCOPED_TRACE(std::string(InflateLibraryName(library)) + ": " + c.what);
      const Outcome outcome = Feed(library, c.block, c.outputSize, c.block.size());
      EXPECT_EQ(outcome.last, c.last);
      // A failure needs some message, but its wording and the bytes produced until then are not
      // compared, and the small steps are skipped.
      if (c.last == Status::kFailed) {
        EXPECT_FALSE(outcome.error.empty());
        continue;
      }
      EXPECT_EQ(outcome.afterEnd, c.afterEnd);
      if (c.produced > 0) {
        EXPECT_EQ(outcome.produced, c.produced);
      } else {
        EXPECT_LT(outcome.produced, values.size());
      }
      EXPECT_TRUE(std::equal(outcome.output.begin(), outcome.output.end(), values.begin()));

      // In small steps the output may fill before the trailer is seen; whatever is decided,
      // it is what zlib decides.
      for (const std::size_t step : {1, 7, 4096}) {
        SCOPED_TRACE("steps of " + std::to_string(step));
        const Outcome small = Feed(library, c.block, c.outputSize, step);
        // The reference is computed anew for each step size, since the status may depend on how
        // the block is cut.
        const Outcome reference = Feed(InflateLibrary::kZlib, c.block, c.outputSize, step);
        EXPECT_EQ(small.last, reference.last);
        EXPECT_EQ(small.produced, reference.produced);
        EXPECT_EQ(small.afterEnd, reference.afterEnd);
        EXPECT_EQ(small.output, reference.output);
      }
    }
  }
}

TEST(BlockInflaterTest, TheFastestBuiltLibraryComesFirst) {
  // The order is a ranking: ISA-L leads where it is built in, and zlib closes the list in every
  // build.
  const auto built = BuiltInflateLibraries();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.back(), InflateLibrary::kZlib);  // always there, the fallback
#ifdef HYXEL_HAVE_ISAL
  EXPECT_EQ(built.front(), InflateLibrary::kIsal);
#endif
  EXPECT_NE(MakeBlockInflater(), nullptr);
}

}  // namespace
}  // namespace hyxel
