// The particle handle's answers from proxy records.

#include "formats/particles/proxy_particle_reader.h"

#include <algorithm>

#include "utilities/vector_length.h"

namespace hyxel {

// Answers the particle handle from proxy records by passing reads and closes to the proxy file
// functions and indexing the loaded particles directly, so an index must be below the loaded
// count.
ProxyParticleReader::ProxyParticleReader(std::unique_ptr<ProxyParticleFile> record)
    : FixedRecordReader(std::move(record)) {}

ProxyParticleReader::~ProxyParticleReader() {
  FreeProxyParticleFile(std::move(record_));
}

int ProxyParticleReader::Read(float loadPercent) {
  return ReadProxyParticleFrame(record_.get(), loadPercent);
}

void ProxyParticleReader::Close() {
  CloseProxyParticleFile(record_.get());
}

float ProxyParticleReader::Property(std::size_t index, std::int32_t code) const {
  if (code != PROPERTY_VELOCITY) return 0.0f;
  const float* v = record_->particles[index].velocity;
  // Squared length, so a velocity of (3, 4, 0) answers 25, not 5.
  return VectorLengthSquared(v[0], v[1], v[2]);
}

bool ProxyParticleReader::StoredRecord(std::size_t index, BinParticle& out) const {
  const ProxyParticle& r = record_->particles[index];
  // Clears whatever the caller's record held, so that a reused `out` carries no fields over from
  // an earlier particle.
  out = BinParticle{};
  std::copy(std::begin(r.position), std::end(r.position), out.position);
  std::copy(std::begin(r.velocity), std::end(r.velocity), out.velocity);
  out.id = r.id;
  return true;
}

}  // namespace hyxel
