// The statistics of particle BIN frames, read from files of both id widths and from frames
// already read, against the numbers taken plainly record by record: the first of equal
// minima or maxima stays (which tells equal zeros apart by sign), sums add the finite values
// in record order, and NaN and infinite values are set aside and counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/particles/particle_file.h"
#include "formats/sequence_type.h"
#include "sequences/bin_record_totals.h"
#include "sequences/frame_statistics.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::TempDir;

// Minimum, maximum and sum of finite values seen one at a time, the first of equals kept.
struct PlainRange {
  // The zeros here are placeholders: min and max mean something once finite is above zero.
  double min = 0.0;
  double max = 0.0;
  double sum = 0.0;
  std::int64_t finite = 0;
  std::int64_t nonFinite = 0;

  // A NaN or infinite value is counted and leaves the other members untouched, so the sum stays
  // finite and the mean is taken over the finite values.
  void Add(double v) {
    if (!std::isfinite(v)) {
      ++nonFinite;
      return;
    }
    // The test for the first value is needed because min starts at 0, which would otherwise win
    // over a range such as 5 to 9. The strict comparison keeps the first of equals: after +0 a -0
    // is not less, so min stays +0.
    if (finite == 0 || v < min) min = v;
    if (finite == 0 || v > max) max = v;
    sum += v;
    ++finite;
  }
};

// The components are widened before they are squared, so finite floats cannot overflow: 3e38
// squared is about 1e77, well within a double. A NaN or infinite component gives a length that is
// not finite, which lets PlainRange set the whole vector aside.
double Length(const float (&v)[3]) {
  const double x = v[0];
  const double y = v[1];
  const double z = v[2];
  return std::sqrt(x * x + y * y + z * z);
}

// Comparing bits is stricter than comparing doubles, where +0 equals -0 and a NaN differs from
// itself. It also means that sums have to be added in the same order to pass.
void ExpectSameBits(double got, double want, const std::string& what) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
      << what << ": " << got << " against " << want;
}

void ExpectRange(const ValueRange& got, const PlainRange& want, const std::string& what) {
  ExpectSameBits(got.min, want.min, what + " min");
  ExpectSameBits(got.max, want.max, what + " max");
  // The mean divides by the number of finite values, so the data needs at least one of them in
  // each range; without any, this would be 0 / 0.
  ExpectSameBits(got.mean, want.sum / static_cast<double>(want.finite), what + " mean");
  EXPECT_EQ(got.nonFinite, want.nonFinite) << what;
}

// The statistics of `particles` taken plainly, checked against `s`.
void ExpectPlainStatistics(const FrameStatistics& s, const std::vector<BinParticle>& particles) {
  PlainRange bounds[3];
  std::int64_t nonFinitePositions = 0;
  PlainRange speed;
  PlainRange fields[13];
  for (const BinParticle& p : particles) {
    // A position counts as a whole: one bad component keeps the other two out of the bounds as
    // well, and adds one to the count rather than one per component.
    if (std::isfinite(p.position[0]) && std::isfinite(p.position[1]) &&
        std::isfinite(p.position[2])) {
      for (int k = 0; k < 3; ++k) bounds[k].Add(p.position[k]);
    } else {
      ++nonFinitePositions;
    }
    speed.Add(Length(p.velocity));
    // The order here must be that of the fields in FrameStatistics, as the two are matched by
    // index below. Vectors enter by their length, and velocity is absent because it is checked as
    // the speed.
    const double values[13] = {Length(p.force),
                               Length(p.vorticity),
                               Length(p.normal),
                               static_cast<double>(p.neighbors),
                               Length(p.texture),
                               static_cast<double>(p.infobit),
                               p.age,
                               p.isolation,
                               p.viscosity,
                               p.density,
                               p.pressure,
                               p.mass,
                               p.temperature};
    for (int k = 0; k < 13; ++k) fields[k].Add(values[k]);
  }
  std::vector<std::int64_t> ids;
  for (const BinParticle& p : particles) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  // Sorting first brings equal ids together, which std::unique needs. Repeats are particles less
  // distinct ids, so an id held by four particles counts three.
  const auto distinct = std::unique(ids.begin(), ids.end()) - ids.begin();

  EXPECT_EQ(s.count, static_cast<std::int64_t>(particles.size()));
  EXPECT_EQ(s.nonFinitePositions, nonFinitePositions);
  for (int k = 0; k < 3; ++k) {
    ExpectSameBits(s.boundsMin[k], bounds[k].min, "bounds min " + std::to_string(k));
    ExpectSameBits(s.boundsMax[k], bounds[k].max, "bounds max " + std::to_string(k));
  }
  EXPECT_TRUE(s.hasVelocity);
  ExpectRange(s.speed, speed, "speed");
  EXPECT_EQ(s.nonFiniteVelocities, speed.nonFinite);
  EXPECT_EQ(s.repeatedIds, static_cast<std::int64_t>(particles.size()) - distinct);
  // An ASSERT, since the loop after it indexes 13 fields and must not run on a shorter list.
  ASSERT_EQ(s.fields.size(), 13u);
  for (int k = 0; k < 13; ++k) ExpectRange(s.fields[k].range, fields[k], s.fields[k].name);
}

// 1003 particles (several blocks of a read, not a multiple of four) with values of many
// sizes; equal zeros of both signs in a position component and in a scalar, the first of
// them not the least record of its lane; the largest infobit, negative neighbors, and three
// particles with one id.
std::vector<BinParticle> VariedParticles() {
  std::vector<BinParticle> particles(1003);
  for (std::size_t i = 0; i < particles.size(); ++i) {
    BinParticle& p = particles[i];
    const auto f = static_cast<float>(i);
    const float wave = std::sin(f * 0.37f);
    p.position[0] = wave * 1000.0f;
    // y starts at 1 and grows, so the zeros planted further down are sure to be the least values.
    p.position[1] = 1.0f + f;
    p.position[2] = std::cos(f) * 1e-3f;
    for (int k = 0; k < 3; ++k) {
      p.velocity[k] = std::sin(f * (k + 1.3f)) * 40.0f;
      p.force[k] = wave * static_cast<float>(k + 1) * 1e6f;
      p.vorticity[k] = std::cos(f * 0.11f * static_cast<float>(k + 1));
      p.normal[k] = k == 2 ? 1.0f : 0.0f;
      p.texture[k] = std::fmod(f * 0.013f * static_cast<float>(k + 1), 1.0f);
    }
    p.neighbors = static_cast<std::int32_t>(i % 37) - 5;
    p.infobit = static_cast<std::uint16_t>(i * 977 % 65536);
    p.age = f * 0.04f;
    p.isolation = 1.0f / (1.0f + f);
    p.viscosity = 0.5f;
    p.density = 1000.0f + wave * 3.0f;
    // Pressure is never above -1 here, which makes the zeros planted below the greatest values.
    p.pressure = -1.0f - wave * wave * 1e5f;
    p.mass = 1e-6f * (1.0f + wave);
    p.temperature = 300.0f + std::cos(f * 0.5f);
    p.id = static_cast<std::int64_t>(i) * 3;
  }
  // The least y: +0 at record 6, then -0 in the other lanes of four; the greatest pressure
  // (all others are below -1) the same way with -0 first.
  particles[6].position[1] = 0.0f;
  // Taking a lane as the index modulo 4, record 6 lies in lane 2, records 9 and 13 in lane 1 and
  // record 500 in lane 0. Joining the lanes in their own order would therefore pick a -0, while
  // the right answer is the +0 of record 6.
  particles[9].position[1] = -0.0f;
  particles[13].position[1] = -0.0f;
  particles[500].position[1] = -0.0f;
  // Record 5 is in lane 1 and record 700 in lane 0, so joining by lane order would give +0 instead
  // of the -0 that came first.
  particles[5].pressure = -0.0f;
  particles[10].pressure = 0.0f;
  particles[700].pressure = 0.0f;
  particles[3].infobit = 65535;
  // Record 3 already has the id 3 * 3 = 9, so four records share it: 1003 particles with 1000
  // distinct ids give 3 repeats.
  particles[800].id = particles[801].id = particles[802].id = 9;
  return particles;
}

TEST(BinFrameStatisticsTest, FilesOfBothIdWidthsAndFramesAlreadyReadGiveThePlainNumbers) {
  TempDir dir;
  const std::vector<BinParticle> particles = VariedParticles();
  for (const std::int16_t version : {std::int16_t{11}, std::int16_t{12}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string path = dir.File("v" + std::to_string(version) + "_1.bin");
    testing::WriteBinFrame(path, version, particles);
    std::string error;
    // The first route takes the statistics straight from the file; the second, below, reads the
    // frame and then computes them from it. Both are held to the same plain numbers, so they must
    // also agree with each other bit for bit.
    const auto read = ReadFrameStatistics(path, SEQ_PARTICLE_BIN, error);
    ASSERT_TRUE(read) << error;
    ExpectPlainStatistics(*read, particles);

    auto frame = OpenParticleFile(path, false, SEQ_PARTICLE_BIN);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(ReadParticleFrame(frame.get(), 100.0f), 1) << frame->Error();
    ExpectPlainStatistics(ParticleFrameStatistics(*frame), particles);
  }
}

TEST(BinFrameStatisticsTest, NaNAndInfiniteValuesAreSetAsideWhereverTheyLie) {
  TempDir dir;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::size_t record;  // in the first block of the read, a later one, the last record
    void (*spoil)(BinParticle&, float, float);
  };
  // The lambdas capture nothing, which lets them be stored as plain function pointers. They
  // receive NaN and infinity as arguments instead. The negative infinity in velocity becomes
  // positive when squared, so the speed is still set aside.
  const Case cases[] = {
      {"position", 2, [](BinParticle& p, float n, float) { p.position[1] = n; }},
      {"velocity", 600, [](BinParticle& p, float, float i) { p.velocity[2] = -i; }},
      {"force and density", 1002,
       [](BinParticle& p, float n, float i) {
         p.force[0] = n;
         p.density = i;
       }},
      {"age everywhere", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BinParticle> particles = VariedParticles();
    if (c.spoil != nullptr) {
      c.spoil(particles[c.record], nan, inf);
    } else {
      // Spoils records 0, 7, 14 and so on to 1001, which is 144 of the 1003. Record 0 is among
      // them, so the range of age has to start from a later record.
      for (std::size_t i = 0; i < particles.size(); i += 7) particles[i].age = nan;
    }
    // The record number makes the file name, so the cases need different records to keep their
    // files apart.
    const std::string path = dir.File(std::string("spoilt_") + std::to_string(c.record) + ".bin");
    testing::WriteBinFrame(path, 12, particles);
    std::string error;
    const auto s = ReadFrameStatistics(path, SEQ_PARTICLE_BIN, error);
    ASSERT_TRUE(s) << error;
    ExpectPlainStatistics(*s, particles);
  }
}

// Each member of the totals, bit for bit.
void ExpectSameTotals(const BinRecordTotals& a, const BinRecordTotals& b) {
  // The parameters are references, so an array keeps its full size and is compared whole.
  // Comparing bytes tells zeros of different sign apart and lets equal NaN bits match. Going
  // member by member leaves out any padding between members and names the one that differs.
  const auto same = [](const auto& x, const auto& y, const char* what) {
    static_assert(sizeof x == sizeof y);
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what;
  };
  same(a.records, b.records, "records");
  same(a.positionMin, b.positionMin, "positionMin");
  same(a.positionMax, b.positionMax, "positionMax");
  same(a.positionCheck, b.positionCheck, "positionCheck");
  same(a.positions, b.positions, "positions");
  same(a.nonFinitePositions, b.nonFinitePositions, "nonFinitePositions");
  same(a.squaredMin, b.squaredMin, "squaredMin");
  same(a.squaredMax, b.squaredMax, "squaredMax");
  same(a.lengthSum, b.lengthSum, "lengthSum");
  same(a.lengths, b.lengths, "lengths");
  same(a.nonFiniteLengths, b.nonFiniteLengths, "nonFiniteLengths");
  same(a.neighborsMin, b.neighborsMin, "neighborsMin");
  same(a.neighborsMax, b.neighborsMax, "neighborsMax");
  same(a.neighborsSum, b.neighborsSum, "neighborsSum");
  same(a.infobitMin, b.infobitMin, "infobitMin");
  same(a.infobitMax, b.infobitMax, "infobitMax");
  same(a.infobitSum, b.infobitSum, "infobitSum");
  same(a.scalarMin, b.scalarMin, "scalarMin");
  same(a.scalarMax, b.scalarMax, "scalarMax");
  same(a.scalarSum, b.scalarSum, "scalarSum");
  same(a.scalars, b.scalars, "scalars");
  same(a.nonFiniteScalars, b.nonFiniteScalars, "nonFiniteScalars");
}

TEST(BinFrameStatisticsTest, PortableCodeGivesTheVectorCodesBitsInBlocksOfAnySize) {
  // The AVX2 code can run only on a processor that has those instructions, so without them there
  // is nothing to compare.
  if (FastestBinRecordCode() == BinRecordCode::kPortable) {
    GTEST_SKIP() << "this processor runs the portable code only";
  }
  std::vector<BinParticle> particles = VariedParticles();
  // Record 333 falls in the fourth block, which covers records 10 to 409.
  particles[333].vorticity[1] = std::numeric_limits<float>::quiet_NaN();  // one block checked
  const auto* bytes = reinterpret_cast<const std::byte*>(particles.data());
  const BinRecordLayout layout = BinParticleRecordLayout();
  BinRecordTotals vector;
  BinRecordTotals portable;
  std::size_t from = 0;
  // The blocks start at records 0, 1, 7, 10 and 410, mostly off a multiple of four, while the
  // portable code takes everything in one call. Equal bits therefore show that the result does not
  // depend on where the blocks are cut.
  for (const std::size_t count : {1u, 6u, 3u, 400u, 593u}) {
    TakeBinRecords(vector, bytes + from * layout.size, count, layout, BinRecordCode::kAvx2);
    from += count;
  }
  // 1 + 6 + 3 + 400 + 593 = 1003; a change to the sizes or to VariedParticles that breaks this
  // would compare totals over different records.
  ASSERT_EQ(from, particles.size());
  TakeBinRecords(portable, bytes, particles.size(), layout, BinRecordCode::kPortable);
  ExpectSameTotals(vector, portable);
}

}  // namespace
}  // namespace hyxel
