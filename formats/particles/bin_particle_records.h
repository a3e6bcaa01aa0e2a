#pragma once
// The records of a particle BIN frame as the file stores them, handed to a consumer block by
// block straight from the read's buffer, without decoding or keeping them: for one pass over
// every particle that keeps nothing of them but what it computes (such as statistics).

#include <cstddef>
#include <functional>

#include "formats/particles/bin_particle_file.h"

namespace hyxel {

// `count` consecutive records of BinParticleRecordSize(version) bytes at `records`, in file
// order; they stay valid only during the call.
using BinRecordBlockVisitor = std::function<void(const std::byte* records, std::size_t count)>;

// Reads the header and hands every record to `visit`. The record's particles stay empty; its
// loadedCount is the number of records visited. 1 on success; 0 with the reason in
// record->error, which names the same faults as ReadBinParticleFrame.
int VisitBinParticleRecords(BinParticleFile* record, const BinRecordBlockVisitor& visit);

}  // namespace hyxel
