#pragma once
// Chosen fields of a particle BIN frame, each taken from the records into its own contiguous
// array without decoding the rest of the record: what a viewer that shows a few fields of a
// large frame needs, at a fraction of the cost of a full read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/particles/bin_particle_file.h"

namespace hyxel {

// The fields of a particle record, in file order.
enum BinField : std::uint8_t {
  BIN_POSITION,
  BIN_VELOCITY,
  BIN_FORCE,
  BIN_VORTICITY,
  BIN_NORMAL,
  BIN_NEIGHBORS,
  BIN_TEXTURE,
  BIN_INFOBIT,
  BIN_AGE,
  BIN_ISOLATION,
  BIN_VISCOSITY,
  BIN_DENSITY,
  BIN_PRESSURE,
  BIN_MASS,
  BIN_TEMPERATURE,
  BIN_ID,
};
inline constexpr std::size_t kBinFieldCount = 16;

enum class BinScalar : std::uint8_t { kFloat32, kInt32, kUInt16, kInt64 };

struct BinFieldLayout {
  std::string_view name;   // as BinParticle names the member
  std::size_t offset;      // in the file's record
  std::size_t components;  // 3 for vectors, 1 for single values
  BinScalar scalar;        // as the column holds it (ids as 64 bits whatever the version)
};

const std::array<BinFieldLayout, kBinFieldCount>& BinFieldLayouts();
std::optional<BinField> BinFieldOfName(std::string_view name);
// Bytes of one value of the column (components x scalar size).
std::size_t BinColumnValueSize(BinField field);

struct BinParticleColumn {
  BinField field;
  std::span<const std::byte> values;  // loadedCount values of BinColumnValueSize(field) bytes
};

// The columns of one read, all in one block of storage (so that a frame's columns are one
// large array, which the next read can take over).
struct BinParticleColumns {
  std::vector<std::byte> storage;
  std::vector<BinParticleColumn> columns;
};

// A field to take, and for vector fields the 3x3 matrix (rows) that each value is
// multiplied by as it is taken, such as a turn between axes times a scale.
struct BinColumnRequest {
  BinField field;
  std::optional<std::array<std::array<float, 3>, 3>> matrix;
};

// out = m x v, leaving out the terms of zero entries and starting each sum at its first
// term: a turn between axes then moves each value exactly (a -0.0 included), and an
// infinite component does not spread into the others as NaN (0 x inf).
template <typename T, typename Matrix>
void MultiplyLeavingOutZeros(const Matrix& m, const T (&v)[3], T (&out)[3]) {
  for (int r = 0; r < 3; ++r) {
    T sum = 0;
    bool started = false;
    for (int k = 0; k < 3; ++k) {
      if (m[r][k] == 0) continue;
      sum = started ? sum + m[r][k] * v[k] : m[r][k] * v[k];
      started = true;
    }
    out[r] = sum;
  }
}

// A frame of more records than this, every one kept, is read in pieces of this many
// records at once on the shared read pool (one thread where it is limited to one).
inline constexpr std::size_t kBinColumnsPieceRecords = 16384;

// Reads the header and, of the particles that `loadPercent` keeps, the chosen fields into
// `columns` (one per field, in the order first given; a matrix given for a field that is no
// vector is not used). The record's particles stay empty;
// its loadedCount is the number of particles kept. 1 on success; 0 with the reason in
// record->error, as ReadBinParticleFrame.
int ReadBinParticleColumns(BinParticleFile* record, float loadPercent,
                           std::span<const BinColumnRequest> fields, BinParticleColumns& columns);

// Gives the columns' storage to the next read (as freeing a frame does) and empties them.
void FreeBinParticleColumns(BinParticleColumns& columns);

}  // namespace hyxel
