#include "formats/particles/bin_particle_columns.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "formats/frame_file.h"
#include "formats/particles/fixed_records.h"
#include "utilities/binary_reader.h"
#include "utilities/positioned_read.h"
#include "utilities/spare_arrays.h"
#include "utilities/thread_pool.h"

namespace hyxel {

namespace {

std::size_t ScalarSize(BinScalar scalar) {
  switch (scalar) {
    case BinScalar::kUInt16:
      return 2;
    case BinScalar::kInt64:
      return 8;
    default:
      return 4;
  }
}

// Where one chosen field comes from and goes to while the records are visited.
struct ColumnCopy {
  std::size_t offset;
  std::size_t size;
  bool narrowId;  // a 32-bit id of a version 9 to 11 file, widened to 64 bits
  std::byte* out;
  const std::optional<std::array<std::array<float, 3>, 3>>* matrix;
};

// Copies one field of `count` records into the column from value `first` on, column by
// column, so that each loop does one thing. The columns hold the values in the machine's
// order, as LoadLittleEndian gives them.
template <typename T>
void CopyValues(const ColumnCopy& copy, const std::byte* const* records, std::size_t count,
                std::size_t first) {
  std::byte* to = copy.out + first * sizeof(T);
  for (std::size_t i = 0; i < count; ++i) {
    const T v = LoadLittleEndian<T>(records[i] + copy.offset);
    std::memcpy(to + i * sizeof(T), &v, sizeof(T));
  }
}

void CopyColumn(const ColumnCopy& copy, const std::byte* const* records, std::size_t count,
                std::size_t first) {
  if (copy.narrowId) {
    std::byte* to = copy.out + first * 8;
    for (std::size_t i = 0; i < count; ++i) {
      const auto id =
          static_cast<std::int64_t>(LoadLittleEndian<std::int32_t>(records[i] + copy.offset));
      std::memcpy(to + i * 8, &id, 8);
    }
    return;
  }
  switch (copy.size) {
    case 12: {
      std::byte* to = copy.out + first * 12;
      for (std::size_t i = 0; i < count; ++i) {
        float v[3];
        for (int k = 0; k < 3; ++k)
          v[k] = LoadLittleEndian<float>(records[i] + copy.offset + 4 * k);
        if (copy.matrix->has_value()) {
          float turned[3];
          MultiplyLeavingOutZeros(**copy.matrix, v, turned);
          std::memcpy(to + i * 12, turned, 12);
        } else {
          std::memcpy(to + i * 12, v, 12);
        }
      }
      break;
    }
    case 8:
      CopyValues<std::int64_t>(copy, records, count, first);
      break;
    case 4:
      CopyValues<std::uint32_t>(copy, records, count, first);
      break;
    default:
      CopyValues<std::uint16_t>(copy, records, count, first);
      break;
  }
}

// Where a piece of the records could not be read.
struct PieceFailure {
  std::string reason;
  std::uint64_t at;
};

// Takes the columns of records [first, end) of the record block at `recordsStart`, read
// with positioned reads into a buffer of the piece's own, so that pieces run at once.
std::optional<PieceFailure> CopyPiece(std::FILE* file, std::uint64_t recordsStart,
                                      std::size_t recordSize, std::size_t first, std::size_t end,
                                      const std::vector<ColumnCopy>& copies) {
  const std::size_t perRead = std::max<std::size_t>(1, kRecordReadBufferBytes / recordSize);
  // Each thread keeps its buffer for the pieces of later frames: it is read into before it
  // is looked at, so it is neither zero-filled nor taken from the frames' spare arrays.
  thread_local BinaryReader::Buffer buffer;
  std::vector<const std::byte*> records;
  std::optional<PieceFailure> failure;
  for (std::size_t done = first; done < end && !failure;) {
    const std::size_t n = std::min(perRead, end - done);
    const std::uint64_t at = recordsStart + std::uint64_t{done} * recordSize;
    buffer.resize(n * recordSize);
    std::string error;
    if (!ReadFileAt(file, at, buffer, error)) {
      failure = PieceFailure{
          "particle record " + std::to_string(done) + " could not be read: " + error, at};
      break;
    }
    records.resize(n);
    for (std::size_t i = 0; i < n; ++i) records[i] = buffer.data() + i * recordSize;
    for (const ColumnCopy& copy : copies) CopyColumn(copy, records.data(), n, done);
    done += n;
  }
  return failure;
}

// Every record kept: the record block is cut into pieces that the shared read pool reads
// and takes apart at once, each into its own rows of the columns. The reader is left after
// the records; the first piece that fails is reported.
bool CopyInPieces(BinaryReader& reader, std::FILE* file, std::size_t count, std::size_t recordSize,
                  const std::vector<ColumnCopy>& copies) {
  const std::uint64_t recordsStart = reader.offset();
  const std::size_t pieces = (count + kBinColumnsPieceRecords - 1) / kBinColumnsPieceRecords;
  std::vector<std::optional<PieceFailure>> failures(pieces);
  std::atomic<std::size_t> firstFailed{pieces};
  SharedReadPool().ForEach(pieces, [&](std::size_t k) {
    if (k > firstFailed.load()) return;
    const std::size_t first = k * kBinColumnsPieceRecords;
    failures[k] = CopyPiece(file, recordsStart, recordSize, first,
                            std::min(count, first + kBinColumnsPieceRecords), copies);
    if (!failures[k]) return;
    for (std::size_t seen = firstFailed.load();
         k < seen && !firstFailed.compare_exchange_weak(seen, k);) {
    }
  });
  for (const auto& failure : failures) {
    if (failure) return reader.Fail(failure->reason, failure->at);
  }
  return reader.Skip(std::uint64_t{count} * recordSize, "the particle records");
}

bool ReadColumns(BinaryReader& reader, BinParticleFile& f, std::uint64_t countOffset,
                 float percentage, std::span<const BinColumnRequest> fields,
                 BinParticleColumns& out) {
  const std::size_t recordSize = BinParticleRecordSize(f.version);
  const bool wideId = f.version >= 12;
  std::size_t capacity = 0;
  if (f.particleCount > 0 &&
      reader.remaining() / recordSize >= static_cast<std::size_t>(f.particleCount)) {
    capacity = ExpectedKeptCount(static_cast<std::size_t>(f.particleCount), percentage);
  }
  FreeBinParticleColumns(out);
  std::vector<ColumnCopy> copies;
  std::vector<BinField> chosen;
  std::size_t rowBytes = 0;  // one value of every column
  for (const BinColumnRequest& request : fields) {
    if (std::find(chosen.begin(), chosen.end(), request.field) != chosen.end()) continue;
    chosen.push_back(request.field);
    const BinFieldLayout& layout = BinFieldLayouts()[request.field];
    copies.push_back({layout.offset, BinColumnValueSize(request.field),
                      request.field == BIN_ID && !wideId, nullptr, &request.matrix});
    rowBytes += BinColumnValueSize(request.field);
  }
  // Column c starts at capacity x (the value sizes of the columns before it).
  const auto place = [&](std::vector<std::byte>& storage) {
    std::size_t at = 0;
    for (ColumnCopy& copy : copies) {
      copy.out = storage.data() + at;
      at += capacity * copy.size;
    }
  };
  // Storage of an earlier frame when one fits: its pages are already mapped.
  out.storage = SpareArrays<std::vector<std::byte>>::Take(capacity * rowBytes);
  out.storage.resize(capacity * rowBytes);
  place(out.storage);
  const IdSelection selection(percentage);
  if (selection.all() && capacity > kBinColumnsPieceRecords && f.file != nullptr) {
    if (!CopyInPieces(reader, f.file.get(), capacity, recordSize, copies)) return false;
    for (std::size_t c = 0; c < copies.size(); ++c) {
      out.columns.push_back({chosen[c], {copies[c].out, capacity * copies[c].size}});
    }
    f.loadedCount = static_cast<std::int32_t>(capacity);
    return true;
  }
  // The records a chunk keeps are gathered, then each column takes its field of all of
  // them while they are still in the reader's buffer.
  std::vector<const std::byte*> chunk;
  std::size_t kept = 0;
  const auto take = [&chunk](const std::byte* record) { chunk.push_back(record); };
  const auto copyChunk = [&](std::size_t) {
    if (kept + chunk.size() > capacity) {
      // Ids that are not spread evenly keep more than expected: the columns move apart.
      std::vector<std::byte> old = std::move(out.storage);
      const std::vector<ColumnCopy> before = copies;
      capacity = std::max<std::size_t>({16, capacity * 2, kept + chunk.size()});
      out.storage = SpareArrays<std::vector<std::byte>>::Take(capacity * rowBytes);
      out.storage.resize(capacity * rowBytes);
      place(out.storage);
      for (std::size_t c = 0; c < copies.size(); ++c) {
        if (kept > 0) std::memcpy(copies[c].out, before[c].out, kept * copies[c].size);
      }
      SpareArrays<std::vector<std::byte>>::Keep(old);
    }
    for (const ColumnCopy& copy : copies) CopyColumn(copy, chunk.data(), chunk.size(), kept);
    kept += chunk.size();
    chunk.clear();
  };
  if (!VisitFixedRecords(reader, f.particleCount, countOffset, recordSize, kBinParticleIdOffset,
                         selection, take, copyChunk)) {
    return false;
  }
  for (std::size_t c = 0; c < copies.size(); ++c) {
    out.columns.push_back({chosen[c], {copies[c].out, kept * copies[c].size}});
  }
  f.loadedCount = static_cast<std::int32_t>(kept);
  return true;
}

}  // namespace

const std::array<BinFieldLayout, kBinFieldCount>& BinFieldLayouts() {
  static const std::array<BinFieldLayout, kBinFieldCount> layouts = {{
      {"position", 0, 3, BinScalar::kFloat32},
      {"velocity", 12, 3, BinScalar::kFloat32},
      {"force", 24, 3, BinScalar::kFloat32},
      {"vorticity", 36, 3, BinScalar::kFloat32},
      {"normal", 48, 3, BinScalar::kFloat32},
      {"neighbors", 60, 1, BinScalar::kInt32},
      {"texture", 64, 3, BinScalar::kFloat32},
      {"infobit", 76, 1, BinScalar::kUInt16},
      {"age", 78, 1, BinScalar::kFloat32},
      {"isolation", 82, 1, BinScalar::kFloat32},
      {"viscosity", 86, 1, BinScalar::kFloat32},
      {"density", 90, 1, BinScalar::kFloat32},
      {"pressure", 94, 1, BinScalar::kFloat32},
      {"mass", 98, 1, BinScalar::kFloat32},
      {"temperature", 102, 1, BinScalar::kFloat32},
      {"id", kBinParticleIdOffset, 1, BinScalar::kInt64},
  }};
  return layouts;
}

std::optional<BinField> BinFieldOfName(std::string_view name) {
  const auto& layouts = BinFieldLayouts();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].name == name) return static_cast<BinField>(i);
  }
  return std::nullopt;
}

std::size_t BinColumnValueSize(BinField field) {
  const BinFieldLayout& layout = BinFieldLayouts()[field];
  return layout.components * ScalarSize(layout.scalar);
}

void FreeBinParticleColumns(BinParticleColumns& columns) {
  columns.columns.clear();
  SpareArrays<std::vector<std::byte>>::Keep(columns.storage);
}

int ReadBinParticleColumns(BinParticleFile* record, float loadPercent,
                           std::span<const BinColumnRequest> fields, BinParticleColumns& columns) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, kRecordReadBufferBytes,
      [record, &columns] {
        record->particles = {};
        record->loadedCount = 0;
        FreeBinParticleColumns(columns);
      },
      [record, loadPercent, fields, &columns](BinaryReader& reader) {
        std::uint64_t countOffset = 0;
        return ReadBinParticleHeader(reader, *record, countOffset) &&
               ReadColumns(reader, *record, countOffset, loadPercent, fields, columns);
      });
}

}  // namespace hyxel
