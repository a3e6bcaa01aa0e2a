// Handing the particles of BIN and proxy frames to the host.

#include <algorithm>
#include <array>
#include <type_traits>
#include <variant>

#include "source/particles/particle_id_words.h"
#include "source/particles/transfer_context.h"

namespace hyxel {

namespace {

// GCC splits the conversion loop into several, each reading the records again: one pass
// over them is much faster. And its default cost model at -O2 leaves loops that need a
// remainder scalar, such as the checks of a round's rows and host particles.
#if defined(__GNUC__) && !defined(__clang__)
#define HYXEL_ONE_PASS __attribute__((optimize("no-tree-loop-distribution")))
#define HYXEL_VECTORIZED __attribute__((optimize("vect-cost-model=cheap")))
#else
#define HYXEL_ONE_PASS
#define HYXEL_VECTORIZED
#endif

// The records of one round in file order: record(k) is the k-th particle handed over in it.
struct RecordsInOrder {
  const BinParticle* rows;
  const BinParticle& record(std::size_t k) const { return rows[k]; }
};

// The records of one round picked by their row in the frame.
struct RecordsByIndex {
  const BinParticle* rows;
  const std::int32_t* index;
  const BinParticle& record(std::size_t k) const { return rows[index[k]]; }
};

// Where one round's values go: the transfer's buffers or the host's own arrays (wide), or
// the host's compact arrays: vectors as three floats, reals as floats, times as ticks. Channel
// k is an array of the type its table entry names, in the same width.
template <typename Vector, typename Real, typename Time>
struct Targets {
  HxVector* positions;
  Vector* velocities;
  Real* masses;
  Time* ages;
  Time* lives;
  std::array<void*, kTransferChannelCount> channels;

  template <typename T>
  T* channel(TransferChannel k) const {
    return static_cast<T*>(channels[k]);
  }
};
using RoundTargets = Targets<HxVector, double, HxTime>;
using CompactTargets = Targets<float, float, std::int64_t>;

// Element k of a target array receives a value, in the array's width (the compact forms hold
// the floats and ticks that the values were made of exactly).
inline void Put(HxVector* out, std::size_t k, const HxVector& v) {
  out[k] = v;
}
inline void Put(float* out, std::size_t k, const HxVector& v) {
  out[3 * k] = static_cast<float>(v.x);
  out[3 * k + 1] = static_cast<float>(v.y);
  out[3 * k + 2] = static_cast<float>(v.z);
}
inline void Put(double* out, std::size_t k, float v) {
  out[k] = v;
}
inline void Put(float* out, std::size_t k, float v) {
  out[k] = v;
}
inline void Put(HxTime* out, std::size_t k, const HxTime& t) {
  out[k] = t;
}
inline void Put(std::int64_t* out, std::size_t k, const HxTime& t) {
  out[k] = t.numerator;
}

RoundTargets BufferTargets(TransferBuffers& b) {
  RoundTargets t{b.positions.data(), b.velocities.data(), b.masses.data(),
                 b.ages.data(),      b.lives.data(),      {}};
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    std::visit([&](auto column) { t.channels[k] = (b.channels.*column).data(); },
               kDataChannels[k].column);
  }
  return t;
}

// The value-type tag of a table channel's values.
std::int32_t ValueTag(const DataChannel& channel) {
  return channel.dataType == HX_VALUE_VECTOR  ? HX_CHANNEL_VALUE_VECTOR
         : channel.dataType == HX_VALUE_INT32 ? HX_CHANNEL_VALUE_INT32
                                              : HX_CHANNEL_VALUE_REAL;
}

// The host's arrays for host particles first .. first + n - 1, when it gives them for every
// attribute and every table channel. The life spans go to the transfer's buffer when the
// host keeps no array of them.
bool HostTargets(TransferContext& c, std::int32_t first, std::size_t n, RoundTargets& t) {
  const auto count = static_cast<std::int32_t>(n);
  HxParticleArrays arrays{};
  if (!c.system.AttributeArrays(first, count, arrays)) return false;
  t = {arrays.positions, arrays.velocities, arrays.masses, arrays.ages, arrays.lives, {}};
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    if (c.channels[k] < 0) return false;
    t.channels[k] = c.system.ChannelArray(c.channels[k], first, count, ValueTag(kDataChannels[k]));
    if (t.channels[k] == nullptr) return false;
  }
  return true;
}

// The same in the host's compact arrays, where it keeps them for every attribute (life spans
// included) and every table channel, and the life span is a whole number of ticks.
bool CompactHostTargets(TransferContext& c, std::int32_t first, std::size_t n, CompactTargets& t) {
  if (c.life.denominator != HX_TIME_TICKS) return false;
  const auto count = static_cast<std::int32_t>(n);
  HxParticleCompactArrays arrays{};
  if (!c.system.CompactArrays(first, count, arrays) || arrays.lives == nullptr) return false;
  t = {arrays.positions, arrays.velocities, arrays.masses, arrays.ages, arrays.lives, {}};
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    if (c.channels[k] < 0) return false;
    t.channels[k] =
        c.system.CompactChannelArray(c.channels[k], first, count, ValueTag(kDataChannels[k]));
    if (t.channels[k] == nullptr) return false;
  }
  return true;
}

// A source's choice of value. With kFromFile every source is known to read the file (mode
// 0): the choice compiles away and the conversion loop has no branch per value.
template <bool kFromFile>
HxVector Vector(const ValueSource& s, const float file[3]) {
  if constexpr (kFromFile) return {file[0], file[1], file[2]};
  return ToHx(SelectVector(s, file));
}
template <bool kFromFile>
std::int32_t Integer(const ValueSource& s, std::int32_t file) {
  if constexpr (kFromFile) return file;
  return SelectInteger(s, file);
}
template <bool kFromFile>
float Real(const ValueSource& s, float file) {
  if constexpr (kFromFile) return file;
  return SelectReal(s, file);
}

// A vector source's value into a target. The file's floats go to a compact target as they
// are: the host reads them back as the doubles the general way gives, without a conversion
// to double and back for each component.
template <bool kFromFile, typename Vec>
void PutVector(Vec* out, std::size_t k, const ValueSource& s, const float file[3]) {
  if constexpr (kFromFile && std::is_same_v<Vec, float>) {
    out[3 * k] = file[0];
    out[3 * k + 1] = file[1];
    out[3 * k + 2] = file[2];
  } else {
    Put(out, k, Vector<kFromFile>(s, file));
  }
}

bool EverySourceReadsTheFile(const ValueSources& sources) {
  return std::all_of(sources.begin(), sources.end(),
                     [](const ValueSource& s) { return s.mode == MODE_FILE; });
}

// True when values[k] is values[0] + k for every k < n.
HYXEL_VECTORIZED bool FollowOneAnother(const std::int32_t* values, std::size_t n) {
  // An or of differences rather than an early exit: the compiler vectorises it.
  std::uint32_t differs = 0;
  for (std::size_t k = 0; k < n; ++k) {
    differs |= static_cast<std::uint32_t>(values[k]) ^
               (static_cast<std::uint32_t>(values[0]) + static_cast<std::uint32_t>(k));
  }
  return differs == 0;
}

// Converts one round's records into the targets; writes their file ids into `slots` when
// it is not null. Answers 0 when every id fits the 32-bit "id" channel.
template <bool kFromFile, typename Records, typename Vec, typename Re, typename Time>
HYXEL_ONE_PASS std::uint64_t ConvertRound(const TransferContext& c, std::size_t n, const Records& r,
                                          const Targets<Vec, Re, Time>& t, ParticleSlot* slots) {
  const ValueSources& s = c.sources;
  // Plain pointers: the stores through them cannot make the compiler reload the targets.
  HxVector* positions = t.positions;
  Vec* velocities = t.velocities;
  Re* masses = t.masses;
  Time* ages = t.ages;
  Time* lives = t.lives;
  const HxTime life = c.life;
  auto* force = t.template channel<Vec>(CHANNEL_FORCE_DATA);
  auto* vorticity = t.template channel<Vec>(CHANNEL_VORTICITY_DATA);
  auto* normal = t.template channel<Vec>(CHANNEL_NORMAL_DATA);
  auto* texture = t.template channel<Vec>(CHANNEL_TEXTURE_DATA);
  auto* neighbors = t.template channel<std::int32_t>(CHANNEL_NEIGHBORS_DATA);
  auto* infobit = t.template channel<std::int32_t>(CHANNEL_INFOBIT_DATA);
  auto* isolation = t.template channel<Re>(CHANNEL_ISOLATION_DATA);
  auto* viscosity = t.template channel<Re>(CHANNEL_VISCOSITY_DATA);
  auto* density = t.template channel<Re>(CHANNEL_DENSITY_DATA);
  auto* pressure = t.template channel<Re>(CHANNEL_PRESSURE_DATA);
  auto* temperature = t.template channel<Re>(CHANNEL_TEMPERATURE_DATA);
  auto* id = t.template channel<std::int32_t>(CHANNEL_ID_DATA);
  std::uint64_t wide = 0;  // an or, not an exit: the loop stays one pass without a branch
  for (std::size_t k = 0; k < n; ++k) {
    const BinParticle& p = r.record(k);
    positions[k] = c.Place(p.position);
    PutVector<kFromFile>(velocities, k, s[SOURCE_VELOCITY], p.velocity);
    Put(masses, k, Real<kFromFile>(s[SOURCE_MASS], p.mass));
    Put(lives, k, life);
    Put(ages, k, HostTime::FromSeconds(Real<kFromFile>(s[SOURCE_AGE], p.age)));
    PutVector<kFromFile>(force, k, s[SOURCE_FORCE], p.force);
    PutVector<kFromFile>(vorticity, k, s[SOURCE_VORTICITY], p.vorticity);
    PutVector<kFromFile>(normal, k, s[SOURCE_NORMAL], p.normal);
    PutVector<kFromFile>(texture, k, s[SOURCE_TEXTURE], p.texture);
    neighbors[k] = Integer<kFromFile>(s[SOURCE_NEIGHBORS], p.neighbors);
    infobit[k] = Integer<kFromFile>(s[SOURCE_INFOBIT], p.infobit);
    Put(isolation, k, Real<kFromFile>(s[SOURCE_ISOLATION], p.isolation));
    Put(viscosity, k, Real<kFromFile>(s[SOURCE_VISCOSITY], p.viscosity));
    Put(density, k, Real<kFromFile>(s[SOURCE_DENSITY], p.density));
    Put(pressure, k, Real<kFromFile>(s[SOURCE_PRESSURE], p.pressure));
    Put(temperature, k, Real<kFromFile>(s[SOURCE_TEMPERATURE], p.temperature));
    id[k] = Integer<kFromFile>(s[SOURCE_ID], static_cast<std::int32_t>(p.id));
    if (slots != nullptr) slots[k].fileId = p.id;
    wide |= static_cast<std::uint64_t>(IdHighWord(p.id));
  }
  return wide;
}

template <typename Records, typename Into>
std::uint64_t Convert(const TransferContext& c, std::size_t n, const Records& r, const Into& t,
                      ParticleSlot* slots) {
  if (EverySourceReadsTheFile(c.sources)) return ConvertRound<true>(c, n, r, t, slots);
  return ConvertRound<false>(c, n, r, t, slots);
}

// The "id_high" words of one round's records; a custom or zero id source has none.
template <typename Records>
void HandOverRecordIdWords(TransferContext& c, std::span<const std::int32_t> ids,
                           const Records& r) {
  std::vector<std::int32_t>& highs = c.buffers.idHighs;
  highs.assign(ids.size(), 0);
  std::optional<std::int64_t> firstWide;
  if (c.sources[SOURCE_ID].mode == MODE_FILE) {
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const std::int64_t fileId = r.record(k).id;
      highs[k] = IdHighWord(fileId);
      if (highs[k] != 0 && !firstWide) firstWide = fileId;
    }
  }
  HandOverIdHighWords(c, ids, highs.data(), firstWide);
}

// The round's values of every data channel, in the table's order.
void SetDataChannels(TransferContext& c, std::span<const std::int32_t> ids, const RoundTargets& t) {
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    if (c.channels[k] < 0) continue;
    c.system.SetChannelValues(ids, c.channels[k], t.channels[k], ValueTag(kDataChannels[k]));
  }
}

// Hands one round of particles over; writes their file ids into `slots` when it is not
// null. `index` gives each particle's row; null when they follow in order from `rows`.
// Host particles that follow one another are written in place where the host lets us;
// otherwise the values go through the buffers, one bulk call per attribute.
void HandOverRound(TransferContext& c, std::span<const std::int32_t> ids, const BinParticle* rows,
                   const std::int32_t* index, ParticleSlot* slots) {
  // Rows that follow one another (always without matching) are read straight.
  if (index != nullptr && FollowOneAnother(index, ids.size())) {
    rows += index[0];
    index = nullptr;
  }
  c.system.SetGroups(ids, c.group);
  // Ids that do not fit the "id" channel are rare: their high words take a second look at
  // the round's records, after every in-place array is written.
  const auto convert = [&](const auto& t) {
    if (index == nullptr) {
      const RecordsInOrder records{rows};
      if (Convert(c, ids.size(), records, t, slots) != 0 || c.idHighChannel >= 0) {
        HandOverRecordIdWords(c, ids, records);
      }
    } else {
      const RecordsByIndex records{rows, index};
      if (Convert(c, ids.size(), records, t, slots) != 0 || c.idHighChannel >= 0) {
        HandOverRecordIdWords(c, ids, records);
      }
    }
  };
  const bool run = FollowOneAnother(ids.data(), ids.size());
  // The values are floats and ticks: in the host's compact arrays they take the least
  // memory, where it has them.
  if (CompactTargets compact{}; run && CompactHostTargets(c, ids[0], ids.size(), compact)) {
    convert(compact);
    return;
  }
  RoundTargets t{};
  const bool inPlace = run && HostTargets(c, ids[0], ids.size(), t);
  if (!inPlace) {
    c.buffers.Resize(ids.size());
    t = BufferTargets(c.buffers);
  }
  // The life span before the age; in place, the conversion writes both.
  const bool livesInPlace = inPlace && t.lives != nullptr;
  if (!livesInPlace) {
    c.system.SetLives(ids, c.life);
    if (c.buffers.lives.size() < ids.size()) c.buffers.lives.resize(ids.size());
    t.lives = c.buffers.lives.data();  // written and not read
  }
  convert(t);
  if (inPlace) return;
  c.system.SetPositions(ids, t.positions);
  c.system.SetVelocities(ids, t.velocities);
  c.system.SetAges(ids, t.ages);
  c.system.SetMasses(ids, t.masses);
  SetDataChannels(c, ids, t);
}

// Matched particles keep their host particles while others come and go, so the host
// particles of a round mostly follow one another in long runs between a few gaps. Runs at
// least this long are handed over on their own, in place where the host lets us.
constexpr std::size_t kInPlaceRun = 32;

// How many host particles from ids[0] on follow one another.
std::size_t RunLength(std::span<const std::int32_t> ids) {
  std::size_t n = 1;
  while (n < ids.size() &&
         static_cast<std::uint32_t>(ids[n]) == static_cast<std::uint32_t>(ids[n - 1]) + 1u) {
    ++n;
  }
  return n;
}

// Hands a round over as HandOverRound does, in pieces: each long run of host particles on
// its own, and the particles between runs together.
void HandOverInRuns(TransferContext& c, std::span<const std::int32_t> ids,
                    const BinParticle* records, const std::int32_t* rows, ParticleSlot* slots) {
  const auto piece = [&](std::size_t begin, std::size_t end) {
    if (begin == end) return;
    HandOverRound(c, ids.subspan(begin, end - begin), rows != nullptr ? records : records + begin,
                  rows != nullptr ? rows + begin : nullptr,
                  slots != nullptr ? slots + begin : nullptr);
  };
  // Without matching, and mostly with it, the whole round is one run.
  if (FollowOneAnother(ids.data(), ids.size())) {
    piece(0, ids.size());
    return;
  }
  std::size_t pending = 0;  // the first particle not handed over yet
  for (std::size_t k = 0; k < ids.size();) {
    const std::size_t run = RunLength(ids.subspan(k));
    if (run >= kInPlaceRun) {
      piece(pending, k);
      piece(k, k + run);
      pending = k + run;
    }
    k += run;
  }
  piece(pending, ids.size());
}

// True when each record's whole id is the file id of its slot.
bool IdsAre(const BinParticle* records, const std::int32_t* index, const ParticleSlot* slots,
            std::size_t n) {
  std::uint64_t differs = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const BinParticle& p = index != nullptr ? records[index[k]] : records[k];
    differs |= static_cast<std::uint64_t>(p.id) ^ static_cast<std::uint64_t>(slots[k].fileId);
  }
  return differs == 0;
}

// The round of c.ids from `first` on, whose records are `records` picked by `rows` (null:
// in order from records[0]), with what `options` asks besides.
bool HandOverCheckedRound(TransferContext& c, std::size_t first, const BinParticle* records,
                          const std::int32_t* rows, const RecordOptions& options) {
  const std::span<const std::int32_t> ids =
      c.ids.subspan(first, std::min(kHandOverChunk, c.count() - first));
  if (options.expected != nullptr && !IdsAre(records, rows, options.expected + first, ids.size())) {
    return false;
  }
  HandOverInRuns(c, ids, records, rows, options.slots != nullptr ? options.slots + first : nullptr);
  if (options.alive != nullptr) c.system.Alive(ids, options.alive + first);
  return true;
}

}  // namespace

bool HandOverRecordRound(TransferContext& c, std::size_t first, const BinParticle* round,
                         const RecordOptions& options) {
  return HandOverCheckedRound(c, first, round, nullptr, options);
}

// Each particle still gets every attribute, and a host particle handed over twice keeps the
// values of its last file particle. BIN records are read in place; other formats hand each
// record over as the BIN record it stands for.
std::size_t HandOverRecords(TransferContext& c, const ParticleFile& frame,
                            const RecordOptions& options) {
  const BinParticle* inPlace = frame.BinRecords();
  std::vector<BinParticle>& stored = c.buffers.records;
  if (inPlace == nullptr) stored.resize(std::min(c.count(), kHandOverChunk));
  for (std::size_t first = 0; first < c.count(); first += kHandOverChunk) {
    if (inPlace != nullptr) {
      // Particles in file order are read straight from their records.
      const bool handed =
          c.buffers.indicesInOrder
              ? HandOverCheckedRound(c, first, inPlace + first, nullptr, options)
              : HandOverCheckedRound(c, first, inPlace, c.indices.data() + first, options);
      if (!handed) return first;
      continue;
    }
    const std::int32_t* rows = c.indices.data() + first;
    const std::size_t n = std::min(kHandOverChunk, c.count() - first);
    for (std::size_t k = 0; k < n; ++k) {
      frame.StoredRecord(static_cast<std::size_t>(rows[k]), stored[k]);
    }
    if (!HandOverCheckedRound(c, first, stored.data(), nullptr, options)) return first;
  }
  return c.count();
}

}  // namespace hyxel
