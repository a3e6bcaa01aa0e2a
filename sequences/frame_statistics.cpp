// The per-frame statistics of `hyxel stats` and `hyxel.sequence_stats`.

#include "sequences/frame_statistics.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>

#include "formats/meshes/mesh_handle.h"
#include "formats/particles/bin_particle_records.h"
#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/particle_file.h"
#include "formats/particles/proxy_particle_reader.h"
#include "sequences/bin_record_totals.h"
#include "utilities/binary_reader.h"

namespace hyxel {

namespace {

// The range of `count` finite values from their minimum, maximum and sum.
ValueRange FiniteRange(double min, double max, double sum, std::int64_t count,
                       std::int64_t nonFinite) {
  // With a count of zero the given minimum and maximum are still an accumulator's starting
  // infinities, so they are dropped here and the range keeps its default values.
  ValueRange range;
  range.nonFinite = nonFinite;
  if (count > 0) {
    range.min = min;
    range.max = max;
    range.mean = sum / static_cast<double>(count);
  }
  return range;
}

// Gathers a ValueRange one value at a time. A checked accumulator sets NaN and infinite
// values aside; an unchecked one takes every value as finite, which is cheaper, and tells
// afterwards whether that held (any NaN or infinite value leaves its sum non-finite).
template <bool kChecked>
class RangeAccumulator {
 public:
  // The unchecked form does not count its values, so whoever feeds it must keep the count and hand
  // it to Result.
  void Add(double value) {
    if constexpr (kChecked) {
      if (!std::isfinite(value)) {
        ++nonFinite_;
        return;
      }
      ++finite_;
    }
    // std::min and std::max keep their first argument when the comparison with a NaN fails, so a
    // NaN leaves no trace in the extremes. It shows in the sum alone, which is why AllFinite looks
    // there.
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
    sum_ += value;
  }
  void AddNonFinite() { ++nonFinite_; }
  // Opposite infinities add up to NaN, so bad values cannot cancel each other out. Finite values
  // whose sum overflows also answer false, which costs the callers a checked pass but gives no
  // wrong result.
  bool AllFinite() const { return std::isfinite(sum_); }

  // `added`: how many values an unchecked accumulator was given.
  ValueRange Result(std::int64_t added = 0) const {
    // A checked accumulator divides by its own count of finite values and ignores `added`, so both
    // forms can be called the same way.
    return FiniteRange(min_, max_, sum_, kChecked ? finite_ : added, nonFinite_);
  }

 private:
  // Starting from the opposite infinities lets the first finite value replace both extremes
  // without a special case.
  double min_ = std::numeric_limits<double>::infinity();
  double max_ = -std::numeric_limits<double>::infinity();
  double sum_ = 0.0;
  std::int64_t finite_ = 0;
  std::int64_t nonFinite_ = 0;
};
using CheckedRange = RangeAccumulator<true>;

double Length(double x, double y, double z) {
  // The squares are taken in double, so components that came from floats cannot overflow here: the
  // largest, about 3.4e38, squares to about 1.2e77. The vector (3, 4, 0) gives 5.
  return std::sqrt(x * x + y * y + z * z);
}

template <typename Vector>
double Length(const Vector& v) {
  return Length(v[0], v[1], v[2]);
}

template <typename Vector>
bool IsFinite(const Vector& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Bounds, non-finite positions, speeds and non-finite velocities, point by point; checked
// or not as RangeAccumulator.
template <bool kChecked>
class MotionAccumulator {
 public:
  template <typename Vector>
  void AddPosition(const Vector& p) {
    // One bad component sets the whole point aside: (1, NaN, 2) adds nothing to x or z either. The
    // three axes therefore hold the same number of values, and one count, positions_, serves them
    // all.
    if constexpr (kChecked) {
      if (!IsFinite(p)) {
        ++nonFinitePositions_;
        return;
      }
    }
    for (int k = 0; k < 3; ++k) bounds_[k].Add(p[k]);
    ++positions_;
  }
  template <typename Vector>
  void AddVelocity(const Vector& v) {
    // The unchecked form adds the length untested; a NaN or infinite component makes the length
    // non-finite too, and so reaches the sum that AllFinite examines.
    if (!kChecked || IsFinite(v)) {
      speed_.Add(Length(v));
      ++velocities_;
    } else {
      // The vector is counted but stays out of the minimum, maximum and mean; Into copies this
      // count to nonFiniteVelocities.
      speed_.AddNonFinite();
    }
  }
  bool AllFinite() const {
    // Each axis has its own sum, so a NaN in y alone shows in bounds_[1] and nowhere else among
    // the bounds. All four sums have to be asked.
    return bounds_[0].AllFinite() && bounds_[1].AllFinite() && bounds_[2].AllFinite() &&
           speed_.AllFinite();
  }

  // For an unchecked accumulator, call this after AllFinite has answered true. Its non-finite
  // counts are zero whatever it was given, and its ranges mean nothing if a bad value went in.
  void Into(FrameStatistics& s, bool hasVelocity) const {
    s.nonFinitePositions = nonFinitePositions_;
    for (int k = 0; k < 3; ++k) {
      const ValueRange range = bounds_[k].Result(positions_);
      s.boundsMin[k] = range.min;
      s.boundsMax[k] = range.max;
    }
    s.hasVelocity = hasVelocity;
    // Without velocities, speed and nonFiniteVelocities keep their defaults, and hasVelocity tells
    // a reader not to take them for measured zeros.
    if (hasVelocity) {
      s.speed = speed_.Result(velocities_);
      s.nonFiniteVelocities = s.speed.nonFinite;
    }
  }

 private:
  RangeAccumulator<kChecked> bounds_[3];
  RangeAccumulator<kChecked> speed_;
  std::int64_t positions_ = 0;
  std::int64_t velocities_ = 0;
  std::int64_t nonFinitePositions_ = 0;
};
using CheckedMotion = MotionAccumulator<true>;

// Particles whose id an earlier one has. Simulators mostly write ids in ascending order,
// which one look over the ids confirms; other orders are sorted.
std::int64_t RepeatedIds(std::vector<std::int64_t>& ids) {
  // The search is for a neighbour pair whose first id is greater than or equal to the second.
  // Finding none means strictly ascending ids, which cannot repeat; an equal pair counts as a find
  // and goes on to the sort.
  if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end()) return 0;
  // This reorders the caller's vector, and std::unique then leaves its tail unspecified, so the
  // ids are of no further use to the caller. Example: 5, 3, 5, 5 sorts to 3, 5, 5, 5 with two
  // distinct values, and 4 - 2 gives 2 repeats.
  std::sort(ids.begin(), ids.end());
  const auto distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
  return static_cast<std::int64_t>(ids.size()) - distinct;
}

// Repeated ids of records that hold an `id`: none when they ascend, which the pass over
// them has seen; otherwise the ids are gathered and sorted.
template <typename Record>
std::int64_t RepeatedRecordIds(const Record* records, std::size_t count, bool ascending) {
  // `ascending` has to mean strictly ascending; a caller that let equal neighbours pass would have
  // its repeats reported as 0.
  if (ascending) return 0;
  std::vector<std::int64_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = records[i].id;
  return RepeatedIds(ids);
}

std::string OpenFailure(const std::string& path) {
  // Cleared first, because fopen is not bound by the C standard to set errno, and an older error
  // would otherwise be given as the reason.
  errno = 0;
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) {
    return std::string("the file does not open") +
           (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
  }
  // The file opens for this probe, so there is no system reason to add to the message.
  std::fclose(probe);
  return "the file does not open";
}

// The fixed fields of a BIN particle other than position, velocity and id, in record order.
constexpr std::string_view kBinFieldNames[] = {
    "force",     "vorticity", "normal",  "neighbors", "texture", "infobit",    "age",
    "isolation", "viscosity", "density", "pressure",  "mass",    "temperature"};
// Sizes the array of ranges in BinFrameStatistics as well. A name added without its range would be
// paired with a default ValueRange, or would shift the ranges after it.
constexpr std::size_t kBinFieldCount = std::size(kBinFieldNames);

FrameStatistics BinFrameStatistics(const BinRecordTotals& t, std::int64_t repeatedIds) {
  FrameStatistics s;
  s.count = t.records;
  s.nonFinitePositions = t.nonFinitePositions;
  for (int k = 0; k < 3; ++k) {
    // The sum is passed as 0 because the mean of an axis is not used, just its two bounds.
    const ValueRange axis = FiniteRange(t.positionMin[k], t.positionMax[k], 0.0, t.positions, 0);
    s.boundsMin[k] = axis.min;
    s.boundsMax[k] = axis.max;
  }
  // The totals keep the extremes as squared lengths but the sum as plain lengths. The square root
  // preserves order, so roots of the extremes are the extremes of the lengths: 9 and 25 become 3
  // and 5.
  const auto length = [&t](BinLengthField f) {
    return FiniteRange(std::sqrt(t.squaredMin[f]), std::sqrt(t.squaredMax[f]), t.lengthSum[f],
                       t.lengths[f], t.nonFiniteLengths[f]);
  };
  const auto scalar = [&t](std::size_t k) {
    return FiniteRange(t.scalarMin[k], t.scalarMax[k], t.scalarSum[k], t.scalars[k],
                       t.nonFiniteScalars[k]);
  };
  s.hasVelocity = true;
  s.speed = length(BIN_LENGTH_VELOCITY);
  s.nonFiniteVelocities = s.speed.nonFinite;
  s.repeatedIds = repeatedIds;
  // The order must follow kBinFieldNames, since the two are joined by index below. scalar(0) to
  // scalar(6) are the last seven names, age to temperature. Neighbors and infobit are divided by
  // the full record count and have no non-finite values.
  const ValueRange fields[kBinFieldCount] = {
      length(BIN_LENGTH_FORCE),
      length(BIN_LENGTH_VORTICITY),
      length(BIN_LENGTH_NORMAL),
      FiniteRange(t.neighborsMin, t.neighborsMax, static_cast<double>(t.neighborsSum), t.records,
                  0),
      length(BIN_LENGTH_TEXTURE),
      FiniteRange(t.infobitMin, t.infobitMax, static_cast<double>(t.infobitSum), t.records, 0),
      scalar(0),
      scalar(1),
      scalar(2),
      scalar(3),
      scalar(4),
      scalar(5),
      scalar(6)};
  for (std::size_t k = 0; k < kBinFieldCount; ++k) {
    s.fields.push_back({std::string(kBinFieldNames[k]), fields[k]});
  }
  return s;
}

FrameStatistics BinStatistics(const BinParticle* particles, std::size_t count) {
  BinRecordTotals totals;
  // The records in memory are handed over as bytes with the layout of the struct itself, so they
  // go through the same totals as the blocks read straight from a file.
  TakeBinRecords(totals, reinterpret_cast<const std::byte*>(particles), count,
                 BinParticleRecordLayout());
  // The predicate matches a pair that fails to ascend, so reaching the end means strictly
  // ascending ids. Zero or one record also ends there.
  const bool ascending = std::adjacent_find(particles, particles + count,
                                            [](const BinParticle& a, const BinParticle& b) {
                                              return a.id >= b.id;
                                            }) == particles + count;
  return BinFrameStatistics(totals, RepeatedRecordIds(particles, count, ascending));
}

// A BIN frame's statistics taken from the records in the read's buffer, block by block.
std::optional<FrameStatistics> ReadBinFrameStatistics(const std::string& path, std::string& error) {
  std::unique_ptr<BinParticleFile> frame = OpenBinParticleFile(path, false);
  if (frame == nullptr) {
    error = OpenFailure(path);
    return std::nullopt;
  }
  BinRecordTotals totals;
  std::vector<std::int64_t> ids;
  std::optional<BinRecordLayout> layout;
  // Called once per block and captures by reference, so the totals, the ids and the layout carry
  // over from one block to the next.
  const auto take = [&](const std::byte* records, std::size_t count) {
    if (!layout) {
      // The header is read, and the file holds every record it counts.
      layout = BinFileRecordLayout(frame->version);
      ids.reserve(static_cast<std::size_t>(frame->particleCount));
    }
    TakeBinRecords(totals, records, count, *layout);
    // The ids of all blocks are gathered before any comparison, because an id may repeat one from
    // an earlier block.
    AppendBinRecordIds(records, count, *layout, ids);
  };
  // A read that fails part way may already have added blocks to the totals; they are dropped with
  // the locals, and the message is copied out before the frame is destroyed.
  if (VisitBinParticleRecords(frame.get(), take) != 1) {
    error = frame->error;
    return std::nullopt;
  }
  CloseBinParticleFile(frame.get());
  return BinFrameStatistics(totals, RepeatedIds(ids));
}

template <bool kChecked>
std::optional<FrameStatistics> ProxyPass(const ProxyParticleFile& file) {
  MotionAccumulator<kChecked> motion;
  bool ascending = true;
  for (std::size_t i = 0; i < file.particles.size(); ++i) {
    const ProxyParticle& p = file.particles[i];
    motion.AddPosition(p.position);
    motion.AddVelocity(p.velocity);
    // The test for i == 0 comes before the comparison, which would otherwise index before the
    // first particle.
    ascending = ascending && (i == 0 || p.id > file.particles[i - 1].id);
  }
  // This can return nullopt in the unchecked form alone, and it comes before the id work so that a
  // failed pass does not pay for a sort.
  if (!kChecked && !motion.AllFinite()) return std::nullopt;
  FrameStatistics s;
  s.count = static_cast<std::int64_t>(file.particles.size());
  motion.Into(s, true);
  s.repeatedIds = RepeatedRecordIds(file.particles.data(), file.particles.size(), ascending);
  return s;
}

FrameStatistics ProxyStatistics(const ProxyParticleFile& file) {
  // The cheap pass is tried first, and a frame with a bad value is walked a second time from the
  // start. The dereference below needs no test, since the checked pass has no path that returns
  // nullopt.
  if (auto s = ProxyPass<false>(file)) return std::move(*s);
  return *ProxyPass<true>(file);
}

bool IsVectorChannel(std::uint32_t type) {
  return type == CHANNEL_FLOAT3 || type == CHANNEL_DOUBLE3 || type == CHANNEL_FLOAT2 ||
         type == CHANNEL_FLOAT4;
}

// One value of a scalar channel, or the length of a vector one, in double.
double ChannelNumber(std::uint32_t type, const std::byte* value) {
  // A float4 is measured by its first three components, the fourth being ignored, and a float2 as
  // if its third were 0. An unknown type gives 0; HxcStatistics leaves out channels whose type has
  // no size before they get here.
  switch (type) {
    case CHANNEL_FLOAT3:
    case CHANNEL_FLOAT4:
      return Length(LoadLittleEndian<float>(value), LoadLittleEndian<float>(value + 4),
                    LoadLittleEndian<float>(value + 8));
    case CHANNEL_DOUBLE3:
      return Length(LoadLittleEndian<double>(value), LoadLittleEndian<double>(value + 8),
                    LoadLittleEndian<double>(value + 16));
    case CHANNEL_FLOAT2:
      return Length(LoadLittleEndian<float>(value), LoadLittleEndian<float>(value + 4), 0.0);
    case CHANNEL_UINT64:
      // A double holds integers exactly up to 2^53, so larger values are rounded. That is fine for
      // a range but could make different ids equal, hence the separate ChannelId.
      return static_cast<double>(LoadLittleEndian<std::uint64_t>(value));
    case CHANNEL_UINT16:
      return LoadLittleEndian<std::uint16_t>(value);
    case CHANNEL_UINT8:
      return std::to_integer<std::uint8_t>(*value);
    case CHANNEL_INT32:
      return LoadLittleEndian<std::int32_t>(value);
    case CHANNEL_BOOL:
      // The byte is read as signed, so 255 counts as -1.
      return static_cast<std::int8_t>(std::to_integer<std::uint8_t>(*value));
    case CHANNEL_FLOAT:
      return LoadLittleEndian<float>(value);
    case CHANNEL_DOUBLE:
      return LoadLittleEndian<double>(value);
    default:
      return 0.0;
  }
}

// The full id of an id channel's value; integer ids keep all their bits, others are
// truncated.
std::int64_t ChannelId(std::uint32_t type, const std::byte* value) {
  switch (type) {
    case CHANNEL_UINT64:
      // Values from 2^63 up become negative, but different ids stay different, which is all that
      // counting repeats needs.
      return static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(value));
    case CHANNEL_FLOAT:
    case CHANNEL_DOUBLE: {
      const double number = ChannelNumber(type, value);
      // Converting a double outside the int64 range is undefined, so the number is clamped first:
      // 1e30 becomes 9e18. Non-finite ids share one value, so two NaN ids count as a repeat, as do
      // 2.2 and 2.7, which both truncate to 2.
      return std::isfinite(number) ? static_cast<std::int64_t>(std::clamp(number, -9.0e18, 9.0e18))
                                   : std::numeric_limits<std::int64_t>::min();
    }
    default:
      return ChannelValueToInt(type, value);
  }
}

// Each value of a vector channel as three floats; the common float3 is read straight, the
// other types through their conversion.
template <typename Take>
void ForEachVector(const HxcChannel& c, std::size_t count, Take take) {
  // One buffer serves all elements and is overwritten for the next, so `take` must use the values
  // during the call and not keep the pointer.
  float v[3] = {};
  if (c.type == CHANNEL_FLOAT3) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::byte* at = c.Element(i);
      for (int k = 0; k < 3; ++k) v[k] = LoadLittleEndian<float>(at + 4 * k);
      take(v);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    ChannelValueToVector(c.type, c.Element(i), v);
    take(v);
  }
}

// Bounds and speeds of an HXC frame; unchecked, nullopt when a value was not finite.
template <bool kChecked>
std::optional<FrameStatistics> HxcMotion(const HxcChannel* position, const HxcChannel* velocity,
                                         std::size_t count) {
  MotionAccumulator<kChecked> motion;
  // A missing channel is skipped: without positions the bounds stay at their defaults, while the
  // frame's count is still set below.
  if (position != nullptr) {
    ForEachVector(*position, count, [&motion](const float* p) { motion.AddPosition(p); });
  }
  if (velocity != nullptr) {
    ForEachVector(*velocity, count, [&motion](const float* v) { motion.AddVelocity(v); });
  }
  if (!kChecked && !motion.AllFinite()) return std::nullopt;
  FrameStatistics s;
  s.count = static_cast<std::int64_t>(count);
  motion.Into(s, velocity != nullptr);
  return s;
}

std::int64_t HxcRepeatedIds(const HxcChannel& id, std::size_t count) {
  // The ids are compared unsigned and in place, which spares the vector in the usual ascending
  // case. The loop ends at the first id that does not ascend, and the count then starts afresh
  // below.
  if (id.type == CHANNEL_UINT64) {
    bool ascending = true;
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < count && ascending; ++i) {
      const auto value = LoadLittleEndian<std::uint64_t>(id.Element(i));
      ascending = i == 0 || value > previous;
      previous = value;
    }
    if (ascending) return 0;
  }
  std::vector<std::int64_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = ChannelId(id.type, id.Element(i));
  return RepeatedIds(ids);
}

// The range of a channel's values, its type told once for the whole channel.
ValueRange ChannelRange(const HxcChannel& c, std::size_t count) {
  CheckedRange range;
  switch (c.type) {
    // The two types with a case of their own are read without a type switch per value; the rest go
    // through ChannelNumber one at a time.
    case CHANNEL_FLOAT:
      for (std::size_t i = 0; i < count; ++i) range.Add(LoadLittleEndian<float>(c.Element(i)));
      break;
    case CHANNEL_FLOAT3:
      ForEachVector(c, count, [&range](const float* v) { range.Add(Length(v)); });
      break;
    default:
      for (std::size_t i = 0; i < count; ++i) range.Add(ChannelNumber(c.type, c.Element(i)));
  }
  return range.Result();
}

FrameStatistics HxcStatistics(const HxcParticleFile& file) {
  // A negative count is taken as 0, as the conversion to an unsigned size would turn it into a
  // huge one.
  const auto count = static_cast<std::size_t>(std::max(file.loadedCount, 0));
  // The channels the particle handle reads for positions, velocities and ids.
  const HxcChannel* position = nullptr;
  for (const HxcChannel& c : file.channels) {
    // There is no break, so among several vector channels of this name the last one is used.
    if (c.name == "position" && IsVectorChannel(c.type)) position = &c;
  }
  const HxcChannel* velocity = FindHxcChannel(&file, "velocity");
  // A channel of this name that is not a vector is let go here, not dropped: the loop at the end
  // compares addresses, not names, so it is then listed as an ordinary field. A vector channel
  // named "id" fares the same way.
  if (velocity != nullptr && !IsVectorChannel(velocity->type)) velocity = nullptr;
  const HxcChannel* id = FindHxcChannel(&file, "id");
  if (id != nullptr && IsVectorChannel(id->type)) id = nullptr;

  std::optional<FrameStatistics> motion = HxcMotion<false>(position, velocity, count);
  FrameStatistics s = motion ? std::move(*motion) : *HxcMotion<true>(position, velocity, count);
  if (id != nullptr) s.repeatedIds = HxcRepeatedIds(*id, count);
  for (const HxcChannel& c : file.channels) {
    // What is already reported as bounds, speed or repeated ids is not listed again, and a type
    // without a known size has no elements to read.
    if (&c == position || &c == velocity || &c == id || ChannelTypeSize(c.type) == 0) continue;
    s.fields.push_back({c.name, ChannelRange(c, count)});
  }
  return s;
}

FrameStatistics MeshBinStatistics(const MeshBinRecord& mesh) {
  FrameStatistics s;
  s.count = static_cast<std::int64_t>(mesh.vertices.size());
  s.faces = mesh.keptFaceCount;
  const bool hasVelocity = mesh.velocityChunkCode == MESH_CHUNK_VELOCITY;
  const auto weights = static_cast<std::size_t>(std::max(mesh.weightCount, 0));
  // A mesh without vertices has no weights to measure, whatever count its header claims.
  const bool hasWeights = !mesh.vertices.empty() && weights > 0 &&
                          mesh.weights.size() == weights * mesh.vertices.size();
  CheckedMotion motion;
  CheckedRange texture;
  // Without usable weights this is empty, and both loops over it below do nothing.
  std::vector<CheckedRange> weight(hasWeights ? weights : 0);
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshBinVertex& v = mesh.vertices[i];
    motion.AddPosition(v.position);
    if (hasVelocity) motion.AddVelocity(v.velocity);
    texture.Add(Length(v.texture));
    // The weights lie vertex after vertex: with 4 per vertex, weight 1 of vertex 2 is at 2 * 4 + 1
    // = 9. The size test in hasWeights keeps this index inside the array.
    for (std::size_t k = 0; k < weight.size(); ++k) weight[k].Add(mesh.weights[i * weights + k]);
  }
  motion.Into(s, hasVelocity);
  s.fields.push_back({"texture", texture.Result()});
  for (std::size_t k = 0; k < weight.size(); ++k) {
    s.fields.push_back({"weight_" + std::to_string(k), weight[k].Result()});
  }
  return s;
}

// The value an MD channel of `kind` left in a vertex: a scalar, or a vector's length.
double MdFieldValue(const MdVertex& v, std::int32_t kind) {
  // Kinds 0 and 1 do not come here, as MdStatistics leaves out what is below 2. A new vector kind
  // needs a case here, or it would be read as a scalar.
  switch (kind) {
    case 2:
    case 3:
    case 13:
      return Length(MdVertexVector(v, kind));
    case 5:
      return Length(v.texture);
    default:
      return MdVertexScalar(v, kind);
  }
}

FrameStatistics MdStatistics(const MdMeshRecord& mesh) {
  FrameStatistics s;
  s.count = static_cast<std::int64_t>(mesh.vertices.size());
  s.faces = mesh.keptFaceCount;
  bool hasVelocity = false;
  // The channels the reader keeps in each vertex (position and velocity aside), once each.
  std::vector<std::int32_t> kinds;
  std::vector<std::string> names;
  for (const MdChannel& c : mesh.channels) {
    // Noted before the filter below, which skips kind 1 along with all kinds under 2.
    if (c.kind == 1) hasVelocity = true;
    // The bounds are tested first, so MdChannelName is asked about kinds in range only. A channel
    // whose name differs from its kind's is skipped, and so is a repeated kind: it has one place
    // in the vertex and would be listed twice.
    if (c.kind < 2 || c.kind >= MD_CHANNEL_KIND_COUNT || MdChannelName(c.kind) != c.name ||
        std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end()) {
      continue;
    }
    kinds.push_back(c.kind);
    names.push_back(c.name);
  }
  CheckedMotion motion;
  // kinds, names and fields run in parallel; one index stands for the same channel in all three.
  std::vector<CheckedRange> fields(kinds.size());
  for (const MdVertex& v : mesh.vertices) {
    motion.AddPosition(v.position);
    if (hasVelocity) motion.AddVelocity(v.velocity);
    for (std::size_t k = 0; k < kinds.size(); ++k) fields[k].Add(MdFieldValue(v, kinds[k]));
  }
  motion.Into(s, hasVelocity);
  for (std::size_t k = 0; k < kinds.size(); ++k) s.fields.push_back({names[k], fields[k].Result()});
  return s;
}

bool IsParticleType(std::int32_t type) {
  return type == SEQ_PARTICLE_BIN || type == SEQ_PARTICLE_PXY || type == SEQ_PARTICLE_HXC;
}

bool IsMeshType(std::int32_t type) {
  return type == SEQ_MESH_BIN || type == SEQ_MESH_MD;
}

}  // namespace

bool HasFrameStatistics(std::int32_t type) {
  // ReadFrameStatistics must accept the same types, which it does by asking the same two helpers.
  return IsParticleType(type) || IsMeshType(type);
}

FrameStatistics ParticleFrameStatistics(const ParticleFile& frame) {
  // The sources are tried from the cheapest: records already in place are measured without a copy,
  // and the last resort below builds a second copy of the whole frame.
  if (const BinParticle* records = frame.BinRecords(); records != nullptr) {
    return BinStatistics(records, static_cast<std::size_t>(std::max(frame.LoadedCount(), 0)));
  }
  if (const HxcParticleFile* channels = frame.Channels(); channels != nullptr) {
    return HxcStatistics(*channels);
  }
  if (frame.Type() == SEQ_PARTICLE_PXY) {
    // The cast has no run-time check and rests on the type code alone: a frame that reports
    // SEQ_PARTICLE_PXY must be a ProxyParticleReader.
    return ProxyStatistics(static_cast<const ProxyParticleReader&>(frame).record());
  }
  // A format of fixed records without them in place: its records one at a time.
  const auto count = static_cast<std::size_t>(std::max(frame.LoadedCount(), 0));
  std::vector<BinParticle> records(count);
  for (std::size_t i = 0; i < count; ++i) frame.StoredRecord(i, records[i]);
  return BinStatistics(records.data(), count);
}

FrameStatistics MeshFrameStatistics(const MeshHandle& frame) {
  return std::visit(
      [](const auto* record) {
        // The choice is made at compile time for each record type. A further type added to the
        // variant would fall into the else branch and be handed to MdStatistics.
        if constexpr (std::is_same_v<decltype(record), const MeshBinRecord*>) {
          return MeshBinStatistics(*record);
        } else {
          return MdStatistics(*record);
        }
      },
      frame.Record());
}

std::optional<FrameStatistics> ReadFrameStatistics(const std::string& path, std::int32_t type,
                                                   std::string& error) {
  // This has to stay ahead of the IsParticleType branch, which accepts BIN too and would load the
  // whole frame instead of measuring it block by block.
  if (type == SEQ_PARTICLE_BIN) return ReadBinFrameStatistics(path, error);
  if (IsParticleType(type)) {
    std::unique_ptr<ParticleFile> frame = OpenParticleFile(path, false, type);
    if (frame == nullptr) {
      error = OpenFailure(path);
      return std::nullopt;
    }
    // 100 percent is asked for so that the statistics describe the whole frame and not a thinned
    // one.
    if (ReadParticleFrame(frame.get(), 100.0f) != 1) {
      error = frame->Error();
      return std::nullopt;
    }
    // The file is closed before measuring, which works on what the frame object holds in memory.
    CloseParticleFile(frame.get());
    return ParticleFrameStatistics(*frame);
  }
  if (IsMeshType(type)) {
    std::unique_ptr<MeshHandle> frame = OpenMeshFile(path, false, type);
    if (frame == nullptr) {
      error = OpenFailure(path);
      return std::nullopt;
    }
    if (ReadMeshFrame(frame.get(), 100.0f) != 1) {
      error = std::string(MeshFileError(frame.get()));
      return std::nullopt;
    }
    CloseMeshFile(frame.get());
    return MeshFrameStatistics(*frame);
  }
  // Reached for exactly the types that HasFrameStatistics answers false for; nothing has been
  // opened by then.
  error = "frames of this type have no statistics";
  return std::nullopt;
}

}  // namespace hyxel
