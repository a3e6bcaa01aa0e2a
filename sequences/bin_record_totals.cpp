#include "sequences/bin_record_totals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "formats/particles/bin_particle_columns.h"
#include "utilities/binary_reader.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HYXEL_BIN_RECORDS_AVX2 1
#include <immintrin.h>
#endif

namespace hyxel {

namespace {

// The offsets both layouts share.
constexpr std::size_t kVectorOffsets[kBinLengthFieldCount] = {
    offsetof(BinParticle, velocity), offsetof(BinParticle, force), offsetof(BinParticle, vorticity),
    offsetof(BinParticle, normal), offsetof(BinParticle, texture)};
constexpr std::size_t kNeighborsOffset = offsetof(BinParticle, neighbors);
constexpr std::size_t kInfobitOffset = offsetof(BinParticle, infobit);
static_assert(offsetof(BinParticle, position) == 0 && kVectorOffsets[0] == 12 &&
              kVectorOffsets[1] == 24 && kVectorOffsets[2] == 36 && kVectorOffsets[3] == 48 &&
              kNeighborsOffset == 60 && kVectorOffsets[4] == 64 && kInfobitOffset == 76);
static_assert(offsetof(BinParticle, temperature) ==
              offsetof(BinParticle, age) + 4 * (kBinScalarCount - 1));

template <typename T>
T LoadValue(const std::byte* at, bool fileOrder) {
  if (fileOrder) return LoadLittleEndian<T>(at);
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

struct RecordValues {
  float position[3];
  float vectors[kBinLengthFieldCount][3];
  std::int32_t neighbors;
  std::uint16_t infobit;
  float scalars[kBinScalarCount];
};

RecordValues Decode(const std::byte* r, const BinRecordLayout& layout) {
  RecordValues v;
  for (int k = 0; k < 3; ++k) v.position[k] = LoadValue<float>(r + 4 * k, layout.fileOrder);
  for (std::size_t f = 0; f < kBinLengthFieldCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      v.vectors[f][k] = LoadValue<float>(r + kVectorOffsets[f] + 4 * k, layout.fileOrder);
    }
  }
  v.neighbors = LoadValue<std::int32_t>(r + kNeighborsOffset, layout.fileOrder);
  v.infobit = LoadValue<std::uint16_t>(r + kInfobitOffset, layout.fileOrder);
  for (std::size_t k = 0; k < kBinScalarCount; ++k) {
    v.scalars[k] = LoadValue<float>(r + layout.scalarsOffset + 4 * k, layout.fileOrder);
  }
  return v;
}

// Computed as the statistics of a single vector compute it, so that the root of the least
// and greatest of these is the least and greatest length (the root is monotonic).
double SquaredLength(const float (&v)[3]) {
  const double x = v[0];
  const double y = v[1];
  const double z = v[2];
  return x * x + y * y + z * z;
}

void TakeInteger(std::int32_t value, std::int32_t& min, std::int32_t& max, std::int64_t& sum) {
  min = std::min(min, value);
  max = std::max(max, value);
  sum += value;
}

void TakeSquared(BinRecordTotals& t, std::size_t f, double squared) {
  t.squaredMin[f] = std::min(t.squaredMin[f], squared);
  t.squaredMax[f] = std::max(t.squaredMax[f], squared);
  t.lengthSum[f] += std::sqrt(squared);
}

void TakeScalar(BinRecordTotals& t, std::size_t k, float value) {
  t.scalarMin[k] = std::min(t.scalarMin[k], value);
  t.scalarMax[k] = std::max(t.scalarMax[k], value);
  t.scalarSum[k] += value;
}

// One record taken as finite; the counts are the caller's.
void TakeRecord(BinRecordTotals& t, const RecordValues& v) {
  for (int k = 0; k < 3; ++k) {
    t.positionMin[k] = std::min(t.positionMin[k], v.position[k]);
    t.positionMax[k] = std::max(t.positionMax[k], v.position[k]);
    t.positionCheck[k] += v.position[k] - v.position[k];
  }
  for (std::size_t f = 0; f < kBinLengthFieldCount; ++f) {
    TakeSquared(t, f, SquaredLength(v.vectors[f]));
  }
  TakeInteger(v.neighbors, t.neighborsMin, t.neighborsMax, t.neighborsSum);
  TakeInteger(v.infobit, t.infobitMin, t.infobitMax, t.infobitSum);
  for (std::size_t k = 0; k < kBinScalarCount; ++k) TakeScalar(t, k, v.scalars[k]);
}

// One record with its NaN and infinite values set aside: a position or vector with such a
// component, a scalar that is one.
void TakeCheckedRecord(BinRecordTotals& t, const RecordValues& v) {
  if (std::isfinite(v.position[0]) && std::isfinite(v.position[1]) &&
      std::isfinite(v.position[2])) {
    for (int k = 0; k < 3; ++k) {
      t.positionMin[k] = std::min(t.positionMin[k], v.position[k]);
      t.positionMax[k] = std::max(t.positionMax[k], v.position[k]);
    }
    ++t.positions;
  } else {
    ++t.nonFinitePositions;
  }
  for (std::size_t f = 0; f < kBinLengthFieldCount; ++f) {
    // Finite exactly when every component is: the squares of floats do not overflow.
    const double squared = SquaredLength(v.vectors[f]);
    if (std::isfinite(squared)) {
      TakeSquared(t, f, squared);
      ++t.lengths[f];
    } else {
      ++t.nonFiniteLengths[f];
    }
  }
  TakeInteger(v.neighbors, t.neighborsMin, t.neighborsMax, t.neighborsSum);
  TakeInteger(v.infobit, t.infobitMin, t.infobitMax, t.infobitSum);
  for (std::size_t k = 0; k < kBinScalarCount; ++k) {
    if (std::isfinite(v.scalars[k])) {
      TakeScalar(t, k, v.scalars[k]);
      ++t.scalars[k];
    } else {
      ++t.nonFiniteScalars[k];
    }
  }
}

// False when a value taken as finite was not.
bool TakenAllFinite(const BinRecordTotals& t) {
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(t.positionCheck[k])) return false;
  }
  for (const double sum : t.lengthSum) {
    if (!std::isfinite(sum)) return false;
  }
  for (std::size_t k = 0; k < kBinScalarCount; ++k) {
    if (!std::isfinite(t.scalarSum[k])) return false;
  }
  return true;
}

#ifdef HYXEL_BIN_RECORDS_AVX2

// The vector code loads a record in blocks: position with the first velocity component;
// velocity, force, vorticity and normal as three blocks of four floats; neighbors with
// texture; the seven scalars with the four bytes after them. Values are loaded as they lie,
// which is the file's order too on x86.

const float* FloatsAt(const std::byte* record, std::size_t offset) {
  return reinterpret_cast<const float*>(record + offset);
}

std::int32_t InfobitAt(const std::byte* record) {
  std::uint16_t value;
  std::memcpy(&value, record + kInfobitOffset, sizeof value);
  return value;
}

// One vector field of four records, its components across the records. The target has no
// fused multiply-add, so the squares and sums round as the portable code's do.
[[gnu::target("avx2"), gnu::always_inline]] inline void TakeLengths(__m128 x, __m128 y, __m128 z,
                                                                    __m256d& min, __m256d& max,
                                                                    double& sum) {
  const __m256d dx = _mm256_cvtps_pd(x);
  const __m256d dy = _mm256_cvtps_pd(y);
  const __m256d dz = _mm256_cvtps_pd(z);
  const __m256d squared = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                        _mm256_mul_pd(dz, dz));
  min = _mm256_min_pd(squared, min);
  max = _mm256_max_pd(squared, max);
  alignas(32) double roots[4];
  _mm256_store_pd(roots, _mm256_sqrt_pd(squared));
  for (const double root : roots) sum += root;  // in record order
}

// Four lanes of an integer field back into its totals.
[[gnu::target("avx2")]] void IntoTotals(__m128i min, __m128i max, __m256i sum,
                                        std::int32_t& totalMin, std::int32_t& totalMax,
                                        std::int64_t& totalSum) {
  alignas(16) std::int32_t ints[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ints), min);
  totalMin = std::min(totalMin, *std::min_element(ints, ints + 4));
  _mm_store_si128(reinterpret_cast<__m128i*>(ints), max);
  totalMax = std::max(totalMax, *std::max_element(ints, ints + 4));
  alignas(32) std::int64_t longs[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(longs), sum);
  totalSum += longs[0] + longs[1] + longs[2] + longs[3];
}

// Takes 4 x `groups` records as finite. Minima and maxima of what the portable code compares
// record by record (positions, scalars) are compared record by record here too, which keeps
// the sign it keeps of equal zeros; squared lengths and integers have no such choice and are
// compared across four lanes.
[[gnu::target("avx2")]] void TakeGroupsAvx2(BinRecordTotals& t, const std::byte* records,
                                            std::size_t groups, const BinRecordLayout& layout) {
  const std::size_t size = layout.size;
  const std::size_t scalarsOffset = layout.scalarsOffset;
  __m128 positionMin = _mm_loadu_ps(t.positionMin);
  __m128 positionMax = _mm_loadu_ps(t.positionMax);
  __m128 positionCheck = _mm_loadu_ps(t.positionCheck);
  __m256 scalarMin = _mm256_loadu_ps(t.scalarMin);
  __m256 scalarMax = _mm256_loadu_ps(t.scalarMax);
  __m256d scalarSumLow = _mm256_loadu_pd(t.scalarSum);
  __m256d scalarSumHigh = _mm256_loadu_pd(t.scalarSum + 4);
  __m256d squaredMin[kBinLengthFieldCount];
  __m256d squaredMax[kBinLengthFieldCount];
  double lengthSum[kBinLengthFieldCount];
  for (std::size_t f = 0; f < kBinLengthFieldCount; ++f) {
    squaredMin[f] = _mm256_set1_pd(t.squaredMin[f]);
    squaredMax[f] = _mm256_set1_pd(t.squaredMax[f]);
    lengthSum[f] = t.lengthSum[f];
  }
  __m128i neighborsMin = _mm_set1_epi32(t.neighborsMin);
  __m128i neighborsMax = _mm_set1_epi32(t.neighborsMax);
  __m256i neighborsSum = _mm256_setzero_si256();
  __m128i infobitMin = _mm_set1_epi32(t.infobitMin);
  __m128i infobitMax = _mm_set1_epi32(t.infobitMax);
  __m256i infobitSum = _mm256_setzero_si256();

  for (std::size_t g = 0; g < groups; ++g) {
    const std::byte* r[4];
    for (int k = 0; k < 4; ++k) r[k] = records + (4 * g + k) * size;
    for (int k = 0; k < 4; ++k) {
      const __m128 position = _mm_loadu_ps(FloatsAt(r[k], 0));
      positionMin = _mm_min_ps(position, positionMin);
      positionMax = _mm_max_ps(position, positionMax);
      positionCheck = _mm_add_ps(positionCheck, _mm_sub_ps(position, position));
      const __m256 scalars = _mm256_loadu_ps(FloatsAt(r[k], scalarsOffset));
      scalarMin = _mm256_min_ps(scalars, scalarMin);
      scalarMax = _mm256_max_ps(scalars, scalarMax);
      scalarSumLow = _mm256_add_pd(scalarSumLow, _mm256_cvtps_pd(_mm256_castps256_ps128(scalars)));
      scalarSumHigh =
          _mm256_add_pd(scalarSumHigh, _mm256_cvtps_pd(_mm256_extractf128_ps(scalars, 1)));
    }
    const __m128i infobit =
        _mm_setr_epi32(InfobitAt(r[0]), InfobitAt(r[1]), InfobitAt(r[2]), InfobitAt(r[3]));
    infobitMin = _mm_min_epi32(infobit, infobitMin);
    infobitMax = _mm_max_epi32(infobit, infobitMax);
    infobitSum = _mm256_add_epi64(infobitSum, _mm256_cvtepi32_epi64(infobit));

    // Rows after the transposes: a = vx vy vz fx, b = fy fz wx wy, c = wz nx ny nz (velocity,
    // force, vorticity, normal) and d = neighbors tx ty tz.
    __m128 a[4], b[4], c[4], d[4];
    for (int k = 0; k < 4; ++k) {
      a[k] = _mm_loadu_ps(FloatsAt(r[k], kVectorOffsets[BIN_LENGTH_VELOCITY]));
      b[k] = _mm_loadu_ps(FloatsAt(r[k], kVectorOffsets[BIN_LENGTH_VELOCITY] + 16));
      c[k] = _mm_loadu_ps(FloatsAt(r[k], kVectorOffsets[BIN_LENGTH_VELOCITY] + 32));
      d[k] = _mm_loadu_ps(FloatsAt(r[k], kNeighborsOffset));
    }
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
    _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
    _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
    _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
    TakeLengths(a[0], a[1], a[2], squaredMin[BIN_LENGTH_VELOCITY], squaredMax[BIN_LENGTH_VELOCITY],
                lengthSum[BIN_LENGTH_VELOCITY]);
    TakeLengths(a[3], b[0], b[1], squaredMin[BIN_LENGTH_FORCE], squaredMax[BIN_LENGTH_FORCE],
                lengthSum[BIN_LENGTH_FORCE]);
    TakeLengths(b[2], b[3], c[0], squaredMin[BIN_LENGTH_VORTICITY],
                squaredMax[BIN_LENGTH_VORTICITY], lengthSum[BIN_LENGTH_VORTICITY]);
    TakeLengths(c[1], c[2], c[3], squaredMin[BIN_LENGTH_NORMAL], squaredMax[BIN_LENGTH_NORMAL],
                lengthSum[BIN_LENGTH_NORMAL]);
    TakeLengths(d[1], d[2], d[3], squaredMin[BIN_LENGTH_TEXTURE], squaredMax[BIN_LENGTH_TEXTURE],
                lengthSum[BIN_LENGTH_TEXTURE]);
    const __m128i neighbors = _mm_castps_si128(d[0]);
    neighborsMin = _mm_min_epi32(neighbors, neighborsMin);
    neighborsMax = _mm_max_epi32(neighbors, neighborsMax);
    neighborsSum = _mm256_add_epi64(neighborsSum, _mm256_cvtepi32_epi64(neighbors));
  }

  // Back into the totals, leaving out the unused lanes (the velocity component beside the
  // position, the bytes after the scalars).
  alignas(32) float floats[8];
  _mm_store_ps(floats, positionMin);
  std::copy(floats, floats + 3, t.positionMin);
  _mm_store_ps(floats, positionMax);
  std::copy(floats, floats + 3, t.positionMax);
  _mm_store_ps(floats, positionCheck);
  std::copy(floats, floats + 3, t.positionCheck);
  _mm256_store_ps(floats, scalarMin);
  std::copy(floats, floats + kBinScalarCount, t.scalarMin);
  _mm256_store_ps(floats, scalarMax);
  std::copy(floats, floats + kBinScalarCount, t.scalarMax);
  alignas(32) double doubles[8];
  _mm256_store_pd(doubles, scalarSumLow);
  _mm256_store_pd(doubles + 4, scalarSumHigh);
  std::copy(doubles, doubles + kBinScalarCount, t.scalarSum);
  for (std::size_t f = 0; f < kBinLengthFieldCount; ++f) {
    _mm256_store_pd(doubles, squaredMin[f]);
    _mm256_store_pd(doubles + 4, squaredMax[f]);
    for (int k = 0; k < 4; ++k) {
      t.squaredMin[f] = std::min(t.squaredMin[f], doubles[k]);
      t.squaredMax[f] = std::max(t.squaredMax[f], doubles[4 + k]);
    }
    t.lengthSum[f] = lengthSum[f];
  }
  IntoTotals(neighborsMin, neighborsMax, neighborsSum, t.neighborsMin, t.neighborsMax,
             t.neighborsSum);
  IntoTotals(infobitMin, infobitMax, infobitSum, t.infobitMin, t.infobitMax, t.infobitSum);
}

#endif

// Takes `count` records as finite, counts included.
void TakeAsFinite(BinRecordTotals& t, const std::byte* records, std::size_t count,
                  const BinRecordLayout& layout, BinRecordCode code) {
  std::size_t i = 0;
#ifdef HYXEL_BIN_RECORDS_AVX2
  if (code == BinRecordCode::kAvx2 && FastestBinRecordCode() == BinRecordCode::kAvx2) {
    TakeGroupsAvx2(t, records, count / 4, layout);
    i = count / 4 * 4;
  }
#else
  (void)code;
#endif
  for (; i < count; ++i) TakeRecord(t, Decode(records + i * layout.size, layout));
  const auto n = static_cast<std::int64_t>(count);
  t.positions += n;
  for (std::int64_t& lengths : t.lengths) lengths += n;
  for (std::size_t k = 0; k < kBinScalarCount; ++k) t.scalars[k] += n;
}

}  // namespace

BinRecordLayout BinFileRecordLayout(std::int16_t version) {
  return {.size = BinParticleRecordSize(version),
          .scalarsOffset = BinFieldLayouts()[BIN_AGE].offset,
          .idOffset = BinFieldLayouts()[BIN_ID].offset,
          .wideId = version >= 12,
          .fileOrder = true};
}

BinRecordLayout BinParticleRecordLayout() {
  return {.size = sizeof(BinParticle),
          .scalarsOffset = offsetof(BinParticle, age),
          .idOffset = offsetof(BinParticle, id),
          .wideId = true,
          .fileOrder = false};
}

BinRecordCode FastestBinRecordCode() {
#ifdef HYXEL_BIN_RECORDS_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return BinRecordCode::kAvx2;
#endif
  return BinRecordCode::kPortable;
}

void TakeBinRecords(BinRecordTotals& totals, const std::byte* records, std::size_t count,
                    const BinRecordLayout& layout, BinRecordCode code) {
  const BinRecordTotals before = totals;
  TakeAsFinite(totals, records, count, layout, code);
  if (!TakenAllFinite(totals)) {
    totals = before;
    for (std::size_t i = 0; i < count; ++i) {
      TakeCheckedRecord(totals, Decode(records + i * layout.size, layout));
    }
  }
  totals.records += static_cast<std::int64_t>(count);
}

void AppendBinRecordIds(const std::byte* records, std::size_t count, const BinRecordLayout& layout,
                        std::vector<std::int64_t>& ids) {
  const std::size_t first = ids.size();
  ids.resize(first + count);
  const std::byte* id = records + layout.idOffset;
  for (std::size_t i = 0; i < count; ++i, id += layout.size) {
    ids[first + i] = layout.wideId ? LoadValue<std::int64_t>(id, layout.fileOrder)
                                   : LoadValue<std::int32_t>(id, layout.fileOrder);
  }
}

}  // namespace hyxel
