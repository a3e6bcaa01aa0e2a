#pragma once
// The particle handle over an HXC channel frame: each answer comes from the channel of its
// name.

#include <memory>

#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/particle_file.h"

namespace hyxel {

class HxcParticleReader final : public ParticleFile {
 public:
  explicit HxcParticleReader(std::unique_ptr<HxcParticleFile> record);
  ~HxcParticleReader() override;

  std::int32_t Type() const override { return SEQ_PARTICLE_HXC; }
  int Read(float loadPercent) override;
  void Close() override;
  std::int32_t LoadedCount() const override { return record_->loadedCount; }
  std::int32_t FileCount() const override { return record_->particleCount; }
  // The "id" channel; -1 without one.
  std::int32_t Id(std::size_t index) const override;
  // The "id" channel whole (ChannelValueToId); -1 without one.
  void Ids(std::span<std::int64_t> out) const override;
  // Every "position" channel is applied in turn; the last vector one wins.
  void Position(std::size_t index, float out[3]) const override;
  float Property(std::size_t index, std::int32_t code) const override;
  const std::string& Path() const override { return record_->path; }
  const std::string& Error() const override { return record_->error; }
  const HxcParticleFile* Channels() const override { return record_.get(); }

  const HxcParticleFile& record() const { return *record_; }

 private:
  std::unique_ptr<HxcParticleFile> record_;
};

}  // namespace hyxel
