#pragma once
// The part of the particle handle that formats of fixed records share (BIN and proxy): the
// format's file struct holds the loaded particles as one array of records with an id and a
// position, so counts, ids, positions, path and error read the same way for both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/particles/particle_file.h"

namespace hyxel {

template <typename File>
class FixedRecordReader : public ParticleFile {
 public:
  std::int32_t LoadedCount() const final { return record_->loadedCount; }
  std::int32_t FileCount() const final { return record_->particleCount; }
  std::int32_t Id(std::size_t index) const final {
    return static_cast<std::int32_t>(record_->particles[index].id);
  }
  void Ids(std::span<std::int64_t> out) const final {
    const auto* particles = record_->particles.data();
    const std::size_t n = std::min(out.size(), record_->particles.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = particles[i].id;
  }
  void Position(std::size_t index, float out[3]) const final {
    const float* p = record_->particles[index].position;
    std::copy(p, p + 3, out);
  }
  const std::string& Path() const final { return record_->path; }
  const std::string& Error() const final { return record_->error; }

  const File& record() const { return *record_; }

 protected:
  explicit FixedRecordReader(std::unique_ptr<File> record) : record_(std::move(record)) {}

  std::unique_ptr<File> record_;
};

}  // namespace hyxel
