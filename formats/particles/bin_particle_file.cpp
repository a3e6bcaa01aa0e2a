// Opening, reading (with a load percentage) and writing particle BIN frames.

#include "formats/particles/bin_particle_file.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/frame_file.h"
#include "formats/particles/fixed_records.h"
#include "utilities/binary_reader.h"
#include "utilities/binary_writer.h"
#include "utilities/spare_arrays.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

void LoadVector(const std::byte* bytes, float (&out)[3]) {
  for (int i = 0; i < 3; ++i) out[i] = LoadLittleEndian<float>(bytes + 4 * i);
}

// On a little-endian machine a record's bytes from the position to the infobit, and from the
// age to the temperature, lie as BinParticle's fields do: two block copies decode them.
constexpr std::size_t kLeadingBytes = 78;   // position .. infobit
// Seven floats: 78 + 28 = 106, which is kBinParticleIdOffset, so the id is the one field outside
// both blocks.
constexpr std::size_t kTrailingBytes = 28;  // age .. temperature
// The file packs its fields, while the struct aligns them: age is at 78 in the record but at 80 in
// BinParticle. If a checked offset differs, the constant turns false and DecodeRecord decodes
// field by field. Members between the checked ones, such as velocity and force, rely on being
// declared in file order.
constexpr bool kRecordsLieAsStored =
    std::endian::native == std::endian::little && offsetof(BinParticle, infobit) == 76 &&
    offsetof(BinParticle, age) == 80 && offsetof(BinParticle, temperature) == 104 &&
    offsetof(BinParticle, position) == 0 && offsetof(BinParticle, texture) == 64 &&
    offsetof(BinParticle, neighbors) == 60 && offsetof(BinParticle, id) == 112 &&
    sizeof(BinParticle) == 120;

// Inlined where each record is stored: the record then goes straight to its place.
[[gnu::always_inline]] inline BinParticle DecodeRecord(const std::byte* r, bool wideId) {
  // Where the processor has them, from whole 16-byte pieces of the record, each stored once
  // at its place: the copy of the record into the frame then reads back what was stored
  // whole. A record pieced together from smaller stores stalls the processor on every record
  // as it is copied.
#if defined(__SSE2__)
  if constexpr (kRecordsLieAsStored) {
    // Unaligned loads are needed: 78 and 94 are no multiples of 16, and records follow each other
    // every 110 or 114 bytes.
    const auto load = [r](std::size_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + at));
    };
    // Bytes 14 and 15 of the piece from 64 and bytes 12 to 15 of the piece from 94 fall
    // into BinParticle's two gaps: zero there.
    const __m128i upToInfobit = _mm_set_epi16(0, -1, -1, -1, -1, -1, -1, -1);
    // The arguments run from the highest lane down, so the 0 clears bytes 12 to 15. Those are
    // record bytes 106 to 109, the start of the id, which would otherwise land in the gap at 108
    // to 111.
    const __m128i upToTemperature = _mm_set_epi32(0, -1, -1, -1);
    // Piece i is stored at 16 x i. The first five keep their offsets; the one from 78 lands at 80,
    // where age lies, and the one from 94 at 96. The last load ends at byte 110, the end of the
    // shorter record, so it reads nothing beyond it.
    const __m128i pieces[] = {load(0),
                              load(16),
                              load(32),
                              load(48),
                              _mm_and_si128(load(64), upToInfobit),
                              load(kLeadingBytes),
                              _mm_and_si128(load(kLeadingBytes + 16), upToTemperature)};
    BinParticle p;
    auto* bytes = reinterpret_cast<std::byte*>(&p);
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
      std::memcpy(bytes + 16 * i, &pieces[i], sizeof pieces[i]);
    }
    // Both branches convert to 64 bits, so a 32-bit id is sign-extended: -1 stays -1. The pieces
    // cover bytes 0 to 111, and the id fills 112 to 119.
    p.id = wideId ? LoadLittleEndian<std::int64_t>(r + kBinParticleIdOffset)
                  : LoadLittleEndian<std::int32_t>(r + kBinParticleIdOffset);
    return p;
  }
#endif
  // Reached where SSE2 is not available but the layout still matches.
  if constexpr (kRecordsLieAsStored) {
    // Built from its bytes, its two gaps zero: no zero-fill of the whole record first.
    std::array<std::byte, sizeof(BinParticle)> bytes;
    std::memcpy(bytes.data(), r, kLeadingBytes);
    std::memset(bytes.data() + kLeadingBytes, 0, offsetof(BinParticle, age) - kLeadingBytes);
    // The second gap: 112 - 80 - 28 = 4 bytes, from 108 on. The first, above, is 80 - 78 = 2
    // bytes.
    std::memset(bytes.data() + offsetof(BinParticle, age) + kTrailingBytes, 0,
                offsetof(BinParticle, id) - offsetof(BinParticle, age) - kTrailingBytes);
    std::memcpy(bytes.data() + offsetof(BinParticle, age), r + kLeadingBytes, kTrailingBytes);
    const std::int64_t id = wideId ? LoadLittleEndian<std::int64_t>(r + kBinParticleIdOffset)
                                   : LoadLittleEndian<std::int32_t>(r + kBinParticleIdOffset);
    std::memcpy(bytes.data() + offsetof(BinParticle, id), &id, sizeof(id));
    return std::bit_cast<BinParticle>(bytes);
  }
  // The fallback for any other layout or byte order. The offsets are those of the packed record,
  // so age follows the two-byte infobit directly, at 78.
  BinParticle p;
  LoadVector(r + 0, p.position);
  LoadVector(r + 12, p.velocity);
  LoadVector(r + 24, p.force);
  LoadVector(r + 36, p.vorticity);
  LoadVector(r + 48, p.normal);
  p.neighbors = LoadLittleEndian<std::int32_t>(r + 60);
  LoadVector(r + 64, p.texture);
  p.infobit = LoadLittleEndian<std::uint16_t>(r + 76);
  p.age = LoadLittleEndian<float>(r + 78);
  p.isolation = LoadLittleEndian<float>(r + 82);
  p.viscosity = LoadLittleEndian<float>(r + 86);
  p.density = LoadLittleEndian<float>(r + 90);
  p.pressure = LoadLittleEndian<float>(r + 94);
  p.mass = LoadLittleEndian<float>(r + 98);
  p.temperature = LoadLittleEndian<float>(r + 102);
  p.id = wideId ? LoadLittleEndian<std::int64_t>(r + kBinParticleIdOffset)
                : LoadLittleEndian<std::int32_t>(r + kBinParticleIdOffset);
  return p;
}

}  // namespace

// Fields are read in file order straight into the record, and the first failure stops the chain,
// so what was read before it stays. With the reader at the file's start, the count lies at 4 + 250
// + 2 + 5 x 4 = 276, and the header ends at 356.
bool ReadBinParticleHeader(BinaryReader& reader, BinParticleFile& f, std::uint64_t& countOffset) {
  if (!reader.Read(f.magic, "the magic")) return false;
  if (f.magic != kBinParticleMagic) {
    return reader.Fail("not a particle BIN file: the magic is " + HexWord(f.magic) + ", not " +
                           HexWord(kBinParticleMagic),
                       0);
  }
  char name[kBinParticleNameSize];
  if (!reader.ReadBytes(name, sizeof(name), "the fluid name")) return false;
  // A name that fills all 250 bytes has no terminator; strnlen stops at the field's end then, and
  // at the first zero byte otherwise.
  f.name.assign(name, strnlen(name, sizeof(name)));
  if (!reader.Read(f.version, "the version")) return false;
  // There is no upper limit: a version above 12 is read with the layout of version 12. Since 9 is
  // the oldest accepted, the emitter fields below are read unconditionally.
  if (f.version < kBinParticleOldestVersion) {
    return reader.Fail("version " + std::to_string(f.version) +
                       " is not supported (versions 9 and later are)");
  }
  if (!(reader.Read(f.scale, "the scale") && reader.Read(f.fluidType, "the fluid type") &&
        reader.Read(f.elapsedTime, "the elapsed time") && reader.Read(f.frame, "the frame") &&
        reader.Read(f.fps, "the frame rate"))) {
    return false;
  }
  countOffset = reader.offset();
  return reader.Read(f.particleCount, "the particle count") &&
         reader.Read(f.radius, "the radius") && reader.Read(f.pressure, "the pressure range") &&
         reader.Read(f.speed, "the speed range") &&
         reader.Read(f.temperature, "the temperature range") &&
         reader.Read(f.emitterPosition, "the emitter position") &&
         reader.Read(f.emitterRotation, "the emitter rotation") &&
         reader.Read(f.emitterScale, "the emitter scale");
}

namespace {

// Needs the version and count from ReadBinParticleHeader, as the version decides both the record
// size and the width of the id.
bool ReadParticles(BinaryReader& reader, BinParticleFile& f, std::uint64_t countOffset,
                   float percentage) {
  const bool wideId = f.version >= 12;
  bool handedOver = false;
  if (!ReadFixedRecords(
          reader, f.particleCount, countOffset, BinParticleRecordSize(f.version),
          kBinParticleIdOffset, percentage, f.particles,
          [wideId](const std::byte* r) { return DecodeRecord(r, wideId); }, f.onDecoded,
          kDecodedBlockRecords, f.watched == WatchedRecords::kKept, &handedOver)) {
    return false;
  }
  // Counts the records held, not those visited: it is 0 when the watcher took them over.
  f.loadedCount = static_cast<std::int32_t>(f.particles.size());
  f.recordsHandedOver = handedOver;
  return true;
}

// Must keep the order and widths that DecodeRecord expects. Writing member by member keeps the
// struct's gaps out of the file: 106 bytes, then an id of 8 or 4.
void WriteRecord(BinaryWriter& w, const BinParticle& p, bool wideId) {
  w.Write(p.position);
  w.Write(p.velocity);
  w.Write(p.force);
  w.Write(p.vorticity);
  w.Write(p.normal);
  w.Write(p.neighbors);
  w.Write(p.texture);
  w.Write(p.infobit);
  w.Write(p.age);
  w.Write(p.isolation);
  w.Write(p.viscosity);
  w.Write(p.density);
  w.Write(p.pressure);
  w.Write(p.mass);
  w.Write(p.temperature);
  if (wideId) {
    w.Write(p.id);
  } else {
    // An id that needs more than 32 bits is cut: 4294967301 is written as 5. Negative ids that
    // fit, such as -1, survive the round trip.
    w.Write(static_cast<std::int32_t>(static_cast<std::uint32_t>(p.id)));  // low 32 bits
  }
}

}  // namespace

std::unique_ptr<BinParticleFile> OpenBinParticleFile(const std::string& path, bool forWriting) {
  std::string ignored;
  // The reason for a failed creation is dropped here; callers that want it use
  // CreateBinParticleFile.
  return forWriting ? CreateBinParticleFile(path, ignored) : OpenFrameFile<BinParticleFile>(path);
}

std::unique_ptr<BinParticleFile> CreateBinParticleFile(const std::string& path,
                                                       std::string& error) {
  return OpenOutputFrameFile<BinParticleFile>(path, error);
}

// The first lambda clears what an earlier read left, the second parses. Records are parsed only
// after a complete header, and countOffset carries the count's place from one step to the other.
int ReadBinParticleFrame(BinParticleFile* record, float loadPercent) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, kRecordReadBufferBytes,
      [record] {
        record->particles.clear();  // the storage serves this read
        record->loadedCount = 0;
        record->recordsHandedOver = false;
      },
      [record, loadPercent](BinaryReader& reader) {
        std::uint64_t countOffset = 0;
        return ReadBinParticleHeader(reader, *record, countOffset) &&
               ReadParticles(reader, *record, countOffset, loadPercent);
      });
}

// Once past the check for an open output, every path releases it, so a record can be written once
// per opening; a second call returns 0.
int WriteBinParticleFile(BinParticleFile* record) {
  if (record == nullptr) return 0;
  record->error.clear();
  if (record->output == nullptr) {
    record->error = "the file is not open for writing";
    return 0;
  }
  // The count may be smaller than the vector: with 10 particles held and a count of 4, the first 4
  // are written.
  if (record->particleCount < 0 ||
      static_cast<std::size_t>(record->particleCount) > record->particles.size()) {
    record->error = "the particle count " + std::to_string(record->particleCount) +
                    " does not match the " + std::to_string(record->particles.size()) +
                    " particles held";
    record->output.reset();  // abandons the temporary; the target stays as it was
    return 0;
  }
  const std::int16_t version = record->version;
  {
    // The writer lives in its own block so that it is gone before the output is committed.
    BinaryWriter w(record->output->file());
    w.Write(record->magic);
    w.WriteFixedText(record->name, kBinParticleNameSize, "the fluid name");
    w.Write(version);
    w.Write(record->scale);
    w.Write(record->fluidType);
    w.Write(record->elapsedTime);
    w.Write(record->frame);
    w.Write(record->fps);
    w.Write(record->particleCount);
    w.Write(record->radius);
    w.Write(record->pressure);
    w.Write(record->speed);
    w.Write(record->temperature);
    // Without the three emitter vectors the header is 36 bytes shorter. ReadBinParticleHeader
    // refuses versions below 9, so it never meets that form.
    if (version >= 7) {
      w.Write(record->emitterPosition);
      w.Write(record->emitterRotation);
      w.Write(record->emitterScale);
    }
    const bool wideId = version >= 12;
    // Single writes are not checked; the loop merely stops early once one has failed, and the
    // Flush below decides the result.
    for (std::int32_t i = 0; i < record->particleCount && w.ok(); ++i) {
      WriteRecord(w, record->particles[static_cast<std::size_t>(i)], wideId);
    }
    // Tail: an empty additional-data section.
    if (version >= 6) {
      // Together 5 bytes, and 6 with the extra byte from version 12, as BinParticleTailSize gives.
      w.Write(std::uint32_t{0});
      w.Write(std::uint8_t{0});
    }
    if (version >= 12) w.Write(std::uint8_t{0});
    if (!w.Flush()) {
      record->error = w.error();
      record->output.reset();
      return 0;
    }
  }
  std::string error;
  // Comes after the successful flush, so the target is replaced only by a fully written file.
  const bool committed = record->output->Commit(error);
  record->output.reset();
  if (!committed) {
    record->error = error;
    return 0;
  }
  return 1;
}

// The header fields and particles stay usable, but a later WriteBinParticleFile fails because no
// output is open.
void CloseBinParticleFile(BinParticleFile* record) {
  if (record == nullptr) return;
  record->file.reset();
  record->output.reset();
}

void FreeBinParticleFile(std::unique_ptr<BinParticleFile> record) {
  // The particle storage is handed on before the record is destroyed, which would otherwise
  // release it; a later read can then reuse it.
  if (record != nullptr) SpareArrays<std::vector<BinParticle>>::Keep(record->particles);
  record.reset();
}

}  // namespace hyxel
