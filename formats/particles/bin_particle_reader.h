#pragma once
// The particle handle over a particle BIN frame.

#include <memory>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/particle_file.h"

namespace hyxel {

class BinParticleReader final : public ParticleFile {
 public:
  explicit BinParticleReader(std::unique_ptr<BinParticleFile> record);
  ~BinParticleReader() override;

  std::int32_t Type() const override { return SEQ_PARTICLE_BIN; }
  int Read(float loadPercent) override;
  void Close() override;
  std::int32_t LoadedCount() const override { return record_->loadedCount; }
  std::int32_t FileCount() const override { return record_->particleCount; }
  std::int32_t Id(std::size_t index) const override;
  void Position(std::size_t index, float out[3]) const override;
  float Property(std::size_t index, std::int32_t code) const override;
  const std::string& Path() const override { return record_->path; }
  const std::string& Error() const override { return record_->error; }
  bool StoredRecord(std::size_t index, BinParticle& out) const override;

  const BinParticleFile& record() const { return *record_; }

 private:
  std::unique_ptr<BinParticleFile> record_;
};

}  // namespace hyxel
