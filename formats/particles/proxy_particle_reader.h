#pragma once
// The particle handle over a particle proxy frame.

#include <memory>

#include "formats/particles/particle_file.h"
#include "formats/particles/proxy_particle_file.h"

namespace hyxel {

class ProxyParticleReader final : public ParticleFile {
 public:
  explicit ProxyParticleReader(std::unique_ptr<ProxyParticleFile> record);
  ~ProxyParticleReader() override;

  std::int32_t Type() const override { return SEQ_PARTICLE_PXY; }
  int Read(float loadPercent) override;
  void Close() override;
  std::int32_t LoadedCount() const override { return record_->loadedCount; }
  std::int32_t FileCount() const override { return record_->particleCount; }
  std::int32_t Id(std::size_t index) const override;
  void Position(std::size_t index, float out[3]) const override;
  // Only the velocity (code 1) is stored; every other property answers 0.
  float Property(std::size_t index, std::int32_t code) const override;
  const std::string& Path() const override { return record_->path; }
  const std::string& Error() const override { return record_->error; }
  // Position, velocity and id; every other field the zero of its kind.
  bool StoredRecord(std::size_t index, BinParticle& out) const override;

  const ProxyParticleFile& record() const { return *record_; }

 private:
  std::unique_ptr<ProxyParticleFile> record_;
};

}  // namespace hyxel
