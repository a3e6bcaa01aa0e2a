#pragma once
// One handle in front of the particle cache formats: a small interface (count, id,
// position, property, path, reason of failure) with one final reader class per format
// beside it, and the free functions that open, read, close and ask a handle.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "formats/particles/bin_particle_file.h"
#include "formats/sequence_type.h"

namespace hyxel {

struct HxcParticleFile;

// The scalar properties that consumers ask for by code; vectors answer their squared
// length.
enum ParticleProperty : std::int32_t {
  PROPERTY_VELOCITY = 1,
  PROPERTY_NORMAL = 2,
  PROPERTY_FORCE = 3,
  PROPERTY_TEXTURE_U = 4,
  PROPERTY_TEXTURE_V = 5,
  PROPERTY_NEIGHBORS = 6,
  PROPERTY_AGE = 7,
  PROPERTY_ISOLATION = 8,
  PROPERTY_VISCOSITY = 9,
  PROPERTY_DENSITY = 10,
  PROPERTY_PRESSURE = 11,
  PROPERTY_MASS = 12,
  PROPERTY_TEMPERATURE = 13,
  PROPERTY_VORTICITY = 14,
};
inline constexpr std::int32_t kParticlePropertyCount = 14;

// The HXC channel that answers a property code; empty outside 1 to 14.
std::string_view ParticlePropertyChannel(std::int32_t code);

// One open particle frame file of some format. Loaded particles are addressed 0 ..
// LoadedCount() - 1; the per-particle calls expect an index in that range and a property
// code from 1 to 14.
class ParticleFile {
 public:
  virtual ~ParticleFile() = default;

  virtual std::int32_t Type() const = 0;  // SEQ_PARTICLE_BIN, SEQ_PARTICLE_PXY or SEQ_PARTICLE_HXC
  // The format's read with a load percentage: 1, or 0 with Error() set.
  virtual int Read(float loadPercent) = 0;
  // Closes the OS file; the loaded data stays.
  virtual void Close() = 0;

  virtual std::int32_t LoadedCount() const = 0;
  virtual std::int32_t FileCount() const = 0;  // particles the file says it holds
  // The low 32 bits of the stored id; -1 for a format that stores none for it.
  virtual std::int32_t Id(std::size_t index) const = 0;
  // The whole stored ids of the first out.size() particles (at most LoadedCount()), in one
  // call; -1 for a format that stores none.
  virtual void Ids(std::span<std::int64_t> out) const;
  virtual void Position(std::size_t index, float out[3]) const = 0;
  virtual float Property(std::size_t index, std::int32_t code) const = 0;
  virtual const std::string& Path() const = 0;
  virtual const std::string& Error() const = 0;  // empty when nothing failed

  // Formats of fixed records: particle `index` as the BIN record it stands for (fields the
  // format lacks are zero). False for formats of named channels.
  virtual bool StoredRecord(std::size_t, BinParticle&) const { return false; }
  // A format that holds its particles as BIN records: all LoadedCount() of them in place.
  // Null for the others, which answer StoredRecord one at a time.
  virtual const BinParticle* BinRecords() const { return nullptr; }
  // A format that holds BIN records in place tells `watcher` of the records its next read
  // decodes, when that read keeps every particle, and then forgets it; with
  // WatchedRecords::kHandedOver that read keeps none of them. The others never call it.
  virtual void WatchDecodedRecords(DecodedRecordsWatcher, WatchedRecords) {}
  // True when the last read handed every record to its watcher and kept none: the handle then
  // holds the header and no particle (LoadedCount() is 0).
  virtual bool RecordsHandedOver() const { return false; }
  // Formats of named channels: the channels, for consumers that route them by name.
  virtual const HxcParticleFile* Channels() const { return nullptr; }
};

// The reader for `type` (0, 1 or 5) over `path`; null for another type or when the file
// does not open.
std::unique_ptr<ParticleFile> OpenParticleFile(const std::string& path, bool forWriting,
                                               std::int32_t type);
// The format's read; 1 for a null handle.
int ReadParticleFrame(ParticleFile* handle, float loadPercent);
// Closes the OS file and keeps the data: 0, or 1 for a null handle.
int CloseParticleFile(ParticleFile* handle);
void FreeParticleFile(std::unique_ptr<ParticleFile> handle);

// The accessors answer their null-handle value (0, -1 or the origin) for a null handle or
// an index outside the loaded range.
std::int32_t LoadedParticleCount(const ParticleFile* handle);
std::int32_t FileParticleCount(const ParticleFile* handle);
// The low 32 bits of the id; HXC: the "id" channel, -1 without one.
std::int32_t ParticleId(const ParticleFile* handle, std::int32_t index);
// HXC: the last "position" channel of a vector type; the origin without one.
void ParticlePosition(const ParticleFile* handle, std::int32_t index, float out[3]);
// 0 for a code outside 1 to 14, a missing HXC channel and a proxy property other than 1.
float ParticlePropertyValue(const ParticleFile* handle, std::int32_t index, std::int32_t code);
// The reason of the last failed read or write; empty when there was none.
const std::string& ParticleFileError(const ParticleFile* handle);

}  // namespace hyxel
