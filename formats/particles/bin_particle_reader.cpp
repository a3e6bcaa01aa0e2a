// The particle handle's answers from BIN records.

#include "formats/particles/bin_particle_reader.h"

#include "utilities/vector_length.h"

namespace hyxel {

namespace {

float SquaredLength(const float (&v)[3]) {
  return VectorLengthSquared(v[0], v[1], v[2]);
}

}  // namespace

BinParticleReader::BinParticleReader(std::unique_ptr<BinParticleFile> record)
    : FixedRecordReader(std::move(record)) {}

// This body runs before the base class's members are destroyed, so record_ still holds the record
// and it can go through its own free function.
BinParticleReader::~BinParticleReader() {
  FreeBinParticleFile(std::move(record_));
}

// The status is kept back until the watcher is cleared, so a failed read drops it just as a
// successful one does. Whoever wants to watch the next read has to set the watcher again.
int BinParticleReader::Read(float loadPercent) {
  const int status = ReadBinParticleFrame(record_.get(), loadPercent);
  record_->onDecoded = nullptr;  // serves one read: what it captured may not outlive it
  record_->watched = WatchedRecords::kKept;
  return status;
}

void BinParticleReader::Close() {
  CloseBinParticleFile(record_.get());
}

// The index is not checked: it must lie below the number of particles in the record. Vector
// properties come back squared, so a velocity of (1, 2, 2) gives 9, not 3. An unknown code gives
// 0, which looks the same as a stored zero.
float BinParticleReader::Property(std::size_t index, std::int32_t code) const {
  const BinParticle& p = record_->particles[index];
  switch (code) {
    case PROPERTY_VELOCITY:
      return SquaredLength(p.velocity);
    case PROPERTY_NORMAL:
      return SquaredLength(p.normal);
    case PROPERTY_FORCE:
      return SquaredLength(p.force);
    case PROPERTY_TEXTURE_U:
      return p.texture[0];
    case PROPERTY_TEXTURE_V:
      return p.texture[1];
    case PROPERTY_NEIGHBORS:
      return static_cast<float>(p.neighbors);
    case PROPERTY_AGE:
      return p.age;
    case PROPERTY_ISOLATION:
      return p.isolation;
    case PROPERTY_VISCOSITY:
      return p.viscosity;
    case PROPERTY_DENSITY:
      return p.density;
    case PROPERTY_PRESSURE:
      return p.pressure;
    case PROPERTY_MASS:
      return p.mass;
    case PROPERTY_TEMPERATURE:
      return p.temperature;
    case PROPERTY_VORTICITY:
      return SquaredLength(p.vorticity);
    default:
      return 0.0f;
  }
}

bool BinParticleReader::StoredRecord(std::size_t index, BinParticle& out) const {
  out = record_->particles[index];
  return true;
}

}  // namespace hyxel
