#pragma once
// The running minima, maxima, sums and counts of one pass over particle BIN records, taken
// straight from the bytes a read holds (as the file stores them, or as BinParticle does).
// A block of records is first taken as if every value were finite, which is cheap; when one
// was not (a sum or a check lane turned non-finite), the block is taken again from where it
// began with the NaN and infinite values set aside. On processors with AVX2 four records
// are taken at a time; the portable code takes one. Both give the same bits: minima and
// maxima are kept as the record-by-record comparison keeps them (the first of equal values
// stays), and every sum adds the records in record order.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "formats/particles/bin_particle_file.h"

namespace hyxel {

// The vector fields taken by their lengths, in this order.
enum BinLengthField : std::uint8_t {
  BIN_LENGTH_VELOCITY,
  BIN_LENGTH_FORCE,
  BIN_LENGTH_VORTICITY,
  BIN_LENGTH_NORMAL,
  BIN_LENGTH_TEXTURE,
};
inline constexpr std::size_t kBinLengthFieldCount = 5;

// The scalars from age on, in record order: age, isolation, viscosity, density, pressure,
// mass, temperature. Their arrays have one lane more, unused.
inline constexpr std::size_t kBinScalarCount = 7;
inline constexpr std::size_t kBinScalarLanes = 8;

// Where a record's values lie. Both layouts hold position, velocity, force, vorticity,
// normal, neighbors, texture and infobit at the same offsets; the scalars and the id move.
struct BinRecordLayout {
  std::size_t size;           // bytes from one record to the next
  std::size_t scalarsOffset;  // of age, the first of the scalars
  std::size_t idOffset;
  bool wideId;     // 64-bit ids; 32-bit ones are sign-extended
  bool fileOrder;  // values little-endian as files hold them, not in the machine's order
};

// Records as a particle BIN file of `version` stores them.
BinRecordLayout BinFileRecordLayout(std::int16_t version);
// Records as BinParticle holds them.
BinRecordLayout BinParticleRecordLayout();

struct BinRecordTotals {
  static constexpr float kFloatMax = std::numeric_limits<float>::infinity();
  static constexpr double kDoubleMax = std::numeric_limits<double>::infinity();

  std::int64_t records = 0;
  // Of the finite positions: components x, y, z (lane 3 is unused). The check lanes sum
  // x - x while values are taken as finite, which stays 0 while they are.
  float positionMin[4] = {kFloatMax, kFloatMax, kFloatMax, kFloatMax};
  float positionMax[4] = {-kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax};
  float positionCheck[4] = {};
  std::int64_t positions = 0;
  std::int64_t nonFinitePositions = 0;
  // Of the vector fields with finite components: the least and greatest squared length, and
  // the sum of lengths.
  double squaredMin[kBinLengthFieldCount] = {kDoubleMax, kDoubleMax, kDoubleMax, kDoubleMax,
                                             kDoubleMax};
  double squaredMax[kBinLengthFieldCount] = {};
  double lengthSum[kBinLengthFieldCount] = {};
  std::int64_t lengths[kBinLengthFieldCount] = {};
  std::int64_t nonFiniteLengths[kBinLengthFieldCount] = {};
  // Integers, always finite: one value per record.
  std::int32_t neighborsMin = std::numeric_limits<std::int32_t>::max();
  std::int32_t neighborsMax = std::numeric_limits<std::int32_t>::min();
  std::int64_t neighborsSum = 0;
  std::int32_t infobitMin = std::numeric_limits<std::int32_t>::max();
  std::int32_t infobitMax = std::numeric_limits<std::int32_t>::min();
  std::int64_t infobitSum = 0;
  float scalarMin[kBinScalarLanes] = {kFloatMax, kFloatMax, kFloatMax, kFloatMax,
                                      kFloatMax, kFloatMax, kFloatMax, kFloatMax};
  float scalarMax[kBinScalarLanes] = {-kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax,
                                      -kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax};
  double scalarSum[kBinScalarLanes] = {};
  std::int64_t scalars[kBinScalarLanes] = {};
  std::int64_t nonFiniteScalars[kBinScalarLanes] = {};
};

enum class BinRecordCode : std::uint8_t { kPortable, kAvx2 };

// The code this processor takes records with fastest.
BinRecordCode FastestBinRecordCode();

// Takes `count` records of `layout` at `records`, which follow the records taken before.
void TakeBinRecords(BinRecordTotals& totals, const std::byte* records, std::size_t count,
                    const BinRecordLayout& layout, BinRecordCode code = FastestBinRecordCode());

// Appends the ids of `count` records of `layout` at `records` to `ids`.
void AppendBinRecordIds(const std::byte* records, std::size_t count, const BinRecordLayout& layout,
                        std::vector<std::int64_t>& ids);

}  // namespace hyxel
