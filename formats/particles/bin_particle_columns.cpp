#include "formats/particles/bin_particle_columns.h"

#include <algorithm>
#include <cstring>

#include "formats/frame_file.h"
#include "formats/particles/fixed_records.h"
#include "utilities/binary_reader.h"
#include "utilities/spare_arrays.h"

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

// matrix x v, leaving out the terms of zero entries: a turn between axes then moves each
// value exactly, and an infinite component does not spread into the others as NaN.
void Multiply(const std::array<std::array<float, 3>, 3>& m, const float (&v)[3], float (&out)[3]) {
  for (int r = 0; r < 3; ++r) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
      if (m[r][k] != 0.0f) sum += m[r][k] * v[k];
    }
    out[r] = sum;
  }
}

void CopyField(const ColumnCopy& copy, const std::byte* record, std::size_t index) {
  std::byte* to = copy.out + index * copy.size;
  if (copy.narrowId) {
    const auto id = static_cast<std::int64_t>(LoadLittleEndian<std::int32_t>(record + copy.offset));
    std::memcpy(to, &id, sizeof id);
    return;
  }
  // The columns hold the values in the machine's order, as LoadLittleEndian gives them.
  const std::byte* from = record + copy.offset;
  switch (copy.size) {
    case 12: {
      float v[3];
      for (int k = 0; k < 3; ++k) v[k] = LoadLittleEndian<float>(from + 4 * k);
      if (copy.matrix->has_value()) {
        float turned[3];
        Multiply(**copy.matrix, v, turned);
        std::memcpy(to, turned, 12);
      } else {
        std::memcpy(to, v, 12);
      }
      break;
    }
    case 8: {
      const auto v = LoadLittleEndian<std::int64_t>(from);
      std::memcpy(to, &v, 8);
      break;
    }
    case 4: {
      const auto v = LoadLittleEndian<std::uint32_t>(from);
      std::memcpy(to, &v, 4);
      break;
    }
    default: {
      const auto v = LoadLittleEndian<std::uint16_t>(from);
      std::memcpy(to, &v, 2);
      break;
    }
  }
}

bool ReadColumns(BinaryReader& reader, BinParticleFile& f, std::uint64_t countOffset,
                 float percentage, std::span<const BinColumnRequest> fields,
                 std::vector<BinParticleColumn>& columns) {
  const std::size_t recordSize = BinParticleRecordSize(f.version);
  const bool wideId = f.version >= 12;
  std::size_t capacity = 0;
  if (f.particleCount > 0 &&
      reader.remaining() / recordSize >= static_cast<std::size_t>(f.particleCount)) {
    capacity = ExpectedKeptCount(static_cast<std::size_t>(f.particleCount), percentage);
  }
  columns.clear();
  std::vector<ColumnCopy> copies;
  for (const BinColumnRequest& request : fields) {
    const BinField field = request.field;
    if (std::any_of(columns.begin(), columns.end(),
                    [field](const BinParticleColumn& c) { return c.field == field; })) {
      continue;
    }
    // Storage of an earlier frame's columns when one fits: its pages are already mapped.
    columns.push_back(
        {field, SpareArrays<std::vector<std::byte>>::Take(capacity * BinColumnValueSize(field))});
    columns.back().values.resize(capacity * BinColumnValueSize(field));
    const BinFieldLayout& layout = BinFieldLayouts()[field];
    copies.push_back({layout.offset, BinColumnValueSize(field), field == BIN_ID && !wideId,
                      columns.back().values.data(), &request.matrix});
  }
  std::size_t kept = 0;
  const auto take = [&](const std::byte* record) {
    if (kept == capacity) {
      // Ids that are not spread evenly keep more than expected: the columns grow.
      capacity = std::max<std::size_t>(16, capacity * 2);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c].values.resize(capacity * copies[c].size);
        copies[c].out = columns[c].values.data();
      }
    }
    for (const ColumnCopy& copy : copies) CopyField(copy, record, kept);
    ++kept;
  };
  if (!VisitFixedRecords(reader, f.particleCount, countOffset, recordSize, kBinParticleIdOffset,
                         IdSelection(percentage), take)) {
    return false;
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    columns[c].values.resize(kept * copies[c].size);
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

void FreeBinParticleColumns(std::vector<BinParticleColumn>& columns) {
  for (BinParticleColumn& column : columns)
    SpareArrays<std::vector<std::byte>>::Keep(column.values);
  columns.clear();
}

int ReadBinParticleColumns(BinParticleFile* record, float loadPercent,
                           std::span<const BinColumnRequest> fields,
                           std::vector<BinParticleColumn>& columns) {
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
