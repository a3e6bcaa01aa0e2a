/*
 * Answers the particle handle's calls from one BIN record that the handle owns.
 * WatchDecodedRecords leaves its watcher in that record, where the next Read uses it up; the
 * accessors then index the particles that read left behind.
 */
#pragma once
// The particle handle over a particle BIN frame.

#include <memory>
#include <utility>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/fixed_record_reader.h"

namespace hyxel {

class BinParticleReader final : public FixedRecordReader<BinParticleFile> {
 public:
  explicit BinParticleReader(std::unique_ptr<BinParticleFile> record);
  ~BinParticleReader() override;

  std::int32_t Type() const override { return SEQ_PARTICLE_BIN; }
  int Read(float loadPercent) override;
  void Close() override;
  float Property(std::size_t index, std::int32_t code) const override;
  bool StoredRecord(std::size_t index, BinParticle& out) const override;
  // Points into the particles vector, so it must be fetched again after a read.
  const BinParticle* BinRecords() const override { return record_->particles.data(); }
  void WatchDecodedRecords(DecodedRecordsWatcher watcher, WatchedRecords watched) override {
    record_->onDecoded = std::move(watcher);
    record_->watched = watched;
  }
  bool RecordsHandedOver() const override { return record_->recordsHandedOver; }
};

}  // namespace hyxel
