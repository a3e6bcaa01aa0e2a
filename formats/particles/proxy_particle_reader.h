#pragma once
// The particle handle over a particle proxy frame.

#include <memory>

#include "formats/particles/fixed_record_reader.h"
#include "formats/particles/proxy_particle_file.h"

namespace hyxel {

class ProxyParticleReader final : public FixedRecordReader<ProxyParticleFile> {
 public:
  explicit ProxyParticleReader(std::unique_ptr<ProxyParticleFile> record);
  ~ProxyParticleReader() override;

  std::int32_t Type() const override { return SEQ_PARTICLE_PXY; }
  int Read(float loadPercent) override;
  void Close() override;
  // Only the velocity (code 1) is stored; every other property answers 0.
  float Property(std::size_t index, std::int32_t code) const override;
  // Position, velocity and id; every other field the zero of its kind.
  bool StoredRecord(std::size_t index, BinParticle& out) const override;
};

}  // namespace hyxel
