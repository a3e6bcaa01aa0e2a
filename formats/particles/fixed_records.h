#pragma once
// Reading the fixed-size particle records of the BIN and proxy formats: the whole record
// block is checked against the file first, then decoded straight from the reader's
// buffer, chunk by chunk, keeping the particles that the load percentage selects.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/particles/id_selection.h"
#include "utilities/binary_reader.h"
#include "utilities/spare_arrays.h"

namespace hyxel {

// A reader buffer several chunks long, so that a refill rarely moves a partial chunk, and
// small enough to stay in the core's cache: the records are decoded from where the kernel
// just copied them, and fewer of the decoded records are pushed out of the cache before the
// caller takes them.
inline constexpr std::size_t kRecordChunkBytes = std::size_t{32} << 10;
inline constexpr std::size_t kRecordReadBufferBytes = std::size_t{256} << 10;

// How many of `count` particles a percentage is likely to keep, to size the array once.
// Ids that are not spread evenly can need more; the array then grows.
std::size_t ExpectedKeptCount(std::size_t count, float percentage);

// Calls `visit(const std::byte* record)` for each of `particleCount` records of `recordSize`
// bytes whose id (low 32 bits at `idOffset`) the percentage selects, in file order, straight
// from the reader's buffer. False, with the reader's error set, for a negative count (named
// at `countOffset`, where the file holds it) or a file too short for the records (the error
// names the first incomplete one); then nothing was visited. `chunkDone(count)`, when given,
// is told after each chunk of records: `recordsPerChunk` of them (0: as many as
// kRecordChunkBytes holds), the last chunk the rest.
template <typename Visit, typename ChunkDone = std::nullptr_t>
bool VisitFixedRecords(BinaryReader& reader, std::int32_t particleCount, std::uint64_t countOffset,
                       std::size_t recordSize, std::size_t idOffset, const IdSelection& selection,
                       Visit visit, const ChunkDone& chunkDone = nullptr,
                       std::size_t recordsPerChunk = 0) {
  if (particleCount < 0) {
    return reader.Fail("the particle count " + std::to_string(particleCount) + " is negative",
                       countOffset);
  }
  const auto count = static_cast<std::size_t>(particleCount);
  if (reader.remaining() / recordSize < count) {
    const std::uint64_t complete = reader.remaining() / recordSize;
    reader.Skip(complete * recordSize, "the particle records");
    return reader.Require(
        recordSize, "particle record " + std::to_string(complete) + " of " + std::to_string(count));
  }
  const std::size_t perChunk = recordsPerChunk != 0
                                   ? recordsPerChunk
                                   : std::max<std::size_t>(1, kRecordChunkBytes / recordSize);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(perChunk, count - done);
    const std::byte* bytes = reader.Take(n * recordSize, "particle record " + std::to_string(done));
    if (bytes == nullptr) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::byte* record = bytes + i * recordSize;
      if (selection.all() || selection.Keeps(LoadLittleEndian<std::int32_t>(record + idOffset))) {
        visit(record);
      }
    }
    done += n;
    if constexpr (!std::is_same_v<ChunkDone, std::nullptr_t>) {
      chunkDone(count);
    }
  }
  return true;
}

// Decodes the records that VisitFixedRecords visits with `decode(const std::byte*)` into
// `out`. When the percentage keeps every particle and `decoded` tests true, it is told of the
// records in blocks of `blockRecords` (see DecodedRecordsWatcher) until it answers false.
// With `keep` false the blocks are decoded into one block's room and `out` stays empty,
// unless `decoded` does not take the first block: every record is then kept. `handedOver`
// receives whether the records went to `decoded` and not to `out`.
template <typename Particle, typename Decode, typename Decoded = std::nullptr_t>
bool ReadFixedRecords(BinaryReader& reader, std::int32_t particleCount, std::uint64_t countOffset,
                      std::size_t recordSize, std::size_t idOffset, float percentage,
                      std::vector<Particle>& out, Decode decode, const Decoded& decoded = nullptr,
                      std::size_t blockRecords = 0, bool keep = true, bool* handedOver = nullptr) {
  if (handedOver != nullptr) *handedOver = false;
  const IdSelection selection(percentage);
  bool watched = false;
  if constexpr (!std::is_same_v<Decoded, std::nullptr_t>) {
    watched = selection.all() && decoded && blockRecords > 0;
  }
  if (particleCount > 0 && (keep || !watched)) {
    const auto count = static_cast<std::size_t>(particleCount);
    // Reserved only for records the file holds, so a bad count allocates nothing.
    if (reader.remaining() / recordSize >= count) {
      // Storage of an earlier frame when one fits: its pages are already mapped.
      ReserveFromSpares(out, selection.all() ? count : ExpectedKeptCount(count, percentage));
    }
  }
  const auto keepRecord = [&out, &decode](const std::byte* record) {
    out.push_back(decode(record));
  };
  if constexpr (!std::is_same_v<Decoded, std::nullptr_t>) {
    if (watched && keep) {
      // Reserved for every particle: the blocks told stay where they are.
      bool taking = true;
      const auto told = [&out, &decoded, blockRecords, &taking](std::size_t count) {
        const std::size_t first = (out.size() - 1) / blockRecords * blockRecords;
        if (taking) taking = decoded(out.data() + first, first, out.size() - first, count);
      };
      return VisitFixedRecords(reader, particleCount, countOffset, recordSize, idOffset, selection,
                               keepRecord, told, blockRecords);
    }
    if (watched) {
      // One block's room, decoded into again for every block: it stays in the cache.
      const auto count = static_cast<std::size_t>(std::max(particleCount, 0));
      std::vector<Particle> block(std::min(blockRecords, count));
      enum class Records { kHandedOver, kKept, kDropped } records = Records::kHandedOver;
      std::size_t filled = 0;
      std::size_t first = 0;
      const auto put = [&](const std::byte* record) {
        if (records == Records::kHandedOver) {
          block[filled++] = decode(record);
        } else if (records == Records::kKept) {
          out.push_back(decode(record));
        }
      };
      const auto told = [&](std::size_t total) {
        if (records == Records::kHandedOver && !decoded(block.data(), first, filled, total)) {
          // Not taken from the start: the frame keeps its records after all. Later, those
          // handed over are gone: the rest is not decoded.
          records = first == 0 ? Records::kKept : Records::kDropped;
          if (records == Records::kKept) {
            ReserveFromSpares(out, count);
            out.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(filled));
          }
        }
        first += filled;
        filled = 0;
      };
      const bool ok = VisitFixedRecords(reader, particleCount, countOffset, recordSize, idOffset,
                                        selection, put, told, blockRecords);
      if (handedOver != nullptr) *handedOver = count > 0 && records != Records::kKept;
      return ok;
    }
  }
  return VisitFixedRecords(reader, particleCount, countOffset, recordSize, idOffset, selection,
                           keepRecord);
}

}  // namespace hyxel
