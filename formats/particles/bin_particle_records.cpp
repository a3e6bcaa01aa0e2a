/*
 * Walks all records of a BIN frame and passes their undecoded bytes to the visitor, one call per
 * chunk. ReadFrameFile gets two steps: one empties the record, the other reads the header and lets
 * VisitFixedRecords drive the two lambdas, which gather a chunk and then hand it over.
 */
#include "formats/particles/bin_particle_records.h"

#include "formats/frame_file.h"
#include "formats/particles/fixed_records.h"
#include "utilities/binary_reader.h"

namespace hyxel {

int VisitBinParticleRecords(BinParticleFile* record, const BinRecordBlockVisitor& visit) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, kRecordReadBufferBytes,
      [record] {
        record->particles.clear();
        record->loadedCount = 0;
      },
      [record, &visit](BinaryReader& reader) {
        std::uint64_t countOffset = 0;
        if (!ReadBinParticleHeader(reader, *record, countOffset)) return false;
        // Every record is kept, so those of one chunk lie one after another in the buffer.
        const std::byte* first = nullptr;
        std::size_t inChunk = 0;
        std::size_t visited = 0;
        const auto take = [&](const std::byte* r) {
          if (inChunk++ == 0) first = r;
        };
        // The ignored argument is the frame's particle count, not the chunk's, so the chunk's size
        // has to come from inChunk.
        const auto chunkDone = [&](std::size_t) {
          if (inChunk > 0) visit(first, inChunk);
          visited += inChunk;
          inChunk = 0;
        };
        if (!VisitFixedRecords(reader, record->particleCount, countOffset,
                               BinParticleRecordSize(record->version), kBinParticleIdOffset,
                               IdSelection(100.0f), take, chunkDone)) {
          return false;
        }
        // Set only after a complete walk; it cannot exceed particleCount, so the cast loses
        // nothing.
        record->loadedCount = static_cast<std::int32_t>(visited);
        return true;
      });
}

}  // namespace hyxel
