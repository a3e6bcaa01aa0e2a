#pragma once
// The particle BIN frame file: a 356-byte header, one fixed-size record per particle
// (110 bytes up to version 11, 114 bytes from version 12, whose ids are 64-bit) and a
// short tail. Read with a load percentage, and written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utilities/atomic_file.h"
#include "utilities/file_handle.h"
#include "utilities/particle_probe.h"

namespace hyxel {

class BinaryReader;

inline constexpr std::size_t kBinParticleNameSize = 250;
inline constexpr std::size_t kBinParticleHeaderSize = 356;
inline constexpr std::int16_t kBinParticleOldestVersion = 9;
inline constexpr std::size_t kBinParticleIdOffset = 106;  // of the id in a record

// Bytes of one particle record in a file of `version`.
constexpr std::size_t BinParticleRecordSize(std::int16_t version) {
  return version >= 12 ? 114 : 110;
}

// Bytes of the tail after the records: the additional-data count and one zero byte, and
// from version 12 one more zero byte.
constexpr std::size_t BinParticleTailSize(std::int16_t version) {
  return version >= 12 ? 6 : 5;
}

struct BinParticle {
  float position[3] = {};
  float velocity[3] = {};
  float force[3] = {};
  float vorticity[3] = {};
  float normal[3] = {};
  std::int32_t neighbors = 0;
  float texture[3] = {};
  std::uint16_t infobit = 0;
  float age = 0.0f;
  float isolation = 0.0f;
  float viscosity = 0.0f;
  float density = 0.0f;
  float pressure = 0.0f;
  float mass = 0.0f;
  float temperature = 0.0f;
  std::int64_t id = 0;  // 32-bit ids of older files are sign-extended
};

// Told while a read that keeps every particle decodes the records of a frame, block by block
// in file order: block[0 .. n - 1] are records first .. first + n - 1 of `total`. Every block
// holds kDecodedBlockRecords records but the last, which holds the rest. A consumer can take
// each block while the read still has it in the cache. It answers whether it took the block;
// once it answers false it is told no more.
using DecodedRecordsWatcher = std::function<bool(const BinParticle* block, std::size_t first,
                                                 std::size_t n, std::size_t total)>;
inline constexpr std::size_t kDecodedBlockRecords = 1024;

// Whether a read keeps the records it tells its watcher of. A consumer that takes every record
// as it is told may leave them to the read: the frame then holds its header and no particle,
// and a frame of a million particles needs 120 MB less. A consumer that does not take the
// first block leaves the read to keep every record as usual; one that stops later leaves a
// frame without records (see ParticleFile::RecordsHandedOver), to be read again.
enum class WatchedRecords { kKept, kHandedOver };

struct BinParticleFile {
  std::string path;
  FileHandle file;                     // open for reading, null once closed
  std::unique_ptr<AtomicFile> output;  // open for writing: the temporary beside `path`

  std::uint32_t magic = kBinParticleMagic;
  std::string name;  // at most kBinParticleNameSize - 1 characters
  std::int16_t version = 12;
  float scale = 1.0f;
  std::int32_t fluidType = 0;
  float elapsedTime = 0.0f;
  std::int32_t frame = 0;
  std::int32_t fps = 0;
  std::int32_t particleCount = 0;
  float radius = 0.0f;
  float pressure[3] = {};
  float speed[3] = {};
  float temperature[3] = {};
  float emitterPosition[3] = {};
  float emitterRotation[3] = {};
  float emitterScale[3] = {};

  std::vector<BinParticle> particles;
  std::int32_t loadedCount = 0;     // particles.size() after a read
  DecodedRecordsWatcher onDecoded;  // told by reads that keep every particle; may be empty
  WatchedRecords watched = WatchedRecords::kKept;  // what the next read does with them
  // The last read left its records to the watcher and kept none (particles is empty).
  bool recordsHandedOver = false;

  std::string error;  // why the last read or write failed
};

// Opens `path` for reading, or prepares writing it (the target is replaced only when
// WriteBinParticleFile succeeds). Null when the file does not open or the path is longer
// than kMaxTextLength.
std::unique_ptr<BinParticleFile> OpenBinParticleFile(const std::string& path, bool forWriting);
// Prepares writing `path` as OpenBinParticleFile(path, true) does; null with `error` set to why
// (the system's reason) when the file cannot be created.
std::unique_ptr<BinParticleFile> CreateBinParticleFile(const std::string& path, std::string& error);

// Reads the header and the particles that `loadPercent` keeps (all of them at exactly 100).
// 1 on success; 0 on a wrong magic, an unsupported version or a truncated or inconsistent
// file, with the reason in `error`. The header fields read before a failure are kept; the
// particles are not.
int ReadBinParticleFrame(BinParticleFile* record, float loadPercent);

// Reads the header from the reader at the file's start into `record`; `countOffset` receives
// where the particle count lies, for a message about it. False with the reader's error set.
bool ReadBinParticleHeader(BinaryReader& reader, BinParticleFile& record,
                           std::uint64_t& countOffset);

// Writes the header, the first particleCount entries of `particles` and the tail, then
// puts the file in place. 1 on success; 0 with `error` set when any write, the close or
// the rename fails, or the record is inconsistent; an existing file is then left as it was.
int WriteBinParticleFile(BinParticleFile* record);

// Closes the OS file and keeps the data. A prepared write that was never completed is
// abandoned, leaving the target untouched.
void CloseBinParticleFile(BinParticleFile* record);
void FreeBinParticleFile(std::unique_ptr<BinParticleFile> record);

}  // namespace hyxel
