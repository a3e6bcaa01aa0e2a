// The reference host's particle system: particle columns, groups and data channels.

#include "host/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/node.h"
#include "utilities/huge_pages.h"

namespace hyxel::host {

namespace {

// A zero denominator counts as 0 seconds, which keeps the division defined; {1, 4} gives 0.25.
double Seconds(const HxTime& t) {
  return t.denominator == 0 ? 0.0
                            : static_cast<double>(t.numerator) / static_cast<double>(t.denominator);
}

// Seconds(age) < Seconds(life), with an age of 0 when there is none. Times over one positive
// denominator whose numerators lie well inside a double's exact range compare the same by
// numerator, without the two divisions: their quotients then lie at least four units in the
// last place apart, so they keep the numerators' order and differ when they do.
bool Younger(bool hasAge, const HxTime& age, const HxTime& life) {
  constexpr std::int64_t kExact = std::int64_t{1} << 50;
  const std::int64_t numerator = hasAge ? age.numerator : 0;
  // A missing age borrows the life's denominator, so it can still take the exact path as a
  // numerator of 0.
  const std::int64_t denominator = hasAge ? age.denominator : life.denominator;
  // The single & evaluates all the tests without a branch between them. The denominator has to be
  // positive because a negative one would reverse the order of the numerators. An age of 45/30
  // against a life of 60/30 passes and is decided by 45 < 60.
  const bool exact = (denominator == life.denominator) & (life.denominator > 0) &
                     (numerator > -kExact) & (numerator < kExact) & (life.numerator > -kExact) &
                     (life.numerator < kExact);
  if (exact) [[likely]] {
    return numerator < life.numerator;
  }
  // Unequal denominators end up here: an age of 1/2 against a life of 3/4 compares 0.5 with 0.75.
  return (hasAge ? Seconds(age) : 0.0) < Seconds(life);
}

// The channel data type that a value-type tag writes, or 0 for an unknown tag.
std::int32_t DataTypeOfValue(std::int32_t valueType) {
  switch (valueType) {
    case HX_CHANNEL_VALUE_BOOL:
      return HX_VALUE_BOOL;
    case HX_CHANNEL_VALUE_INT32:
      return HX_VALUE_INT32;
    case HX_CHANNEL_VALUE_REAL:
      return HX_VALUE_REAL;
    case HX_CHANNEL_VALUE_VECTOR:
      return HX_VALUE_VECTOR;
    default:
      return 0;
  }
}

// Channel columns: plain arrays of integers and flags, narrow columns of vectors and reals.
template <class T>
void GrowColumn(Column<T>& values, std::size_t size) {
  ResizeWithHugePages(values, size, T{});  // small: integers and flags start at zero
}
template <class T>
void GrowColumn(NarrowColumn<T>& values, std::size_t size) {
  values.Resize(size);
}

template <class T>
T ReadAt(const Column<T>& values, std::size_t id) {
  return values[id];
}
template <class T>
T ReadAt(const NarrowColumn<T>& values, std::size_t id) {
  return values.Get(id);
}

template <class T>
void WriteAt(Column<T>& values, std::size_t id, const T& value) {
  values[id] = value;
}
template <class T>
void WriteAt(NarrowColumn<T>& values, std::size_t id, const T& value) {
  values.Set(id, value);
}

// The elements of a channel column for writing in place: wide ones widen a narrow column.
template <class T>
void* WideElements(Column<T>& values, std::size_t at) {
  return values.data() + at;
}
template <class T>
void* WideElements(NarrowColumn<T>& values, std::size_t at) {
  return values.wideData() + at;
}
template <class T>
void* CompactElements(Column<T>& values, std::size_t at) {
  return values.data() + at;
}
template <class T>
void* CompactElements(NarrowColumn<T>& values, std::size_t at) {
  auto* narrow = values.narrowData();
  return narrow != nullptr ? narrow + at : nullptr;
}

// Sets (or clears) the bits [begin, end) of a bit set; the set must hold them.
void FillBits(std::vector<std::uint64_t>& words, std::size_t begin, std::size_t end, bool set) {
  if (begin >= end) return;
  // The first and last words take a mask each, the words between are filled whole.
  const std::size_t first = begin / 64;
  const std::size_t last = (end - 1) / 64;
  const std::uint64_t all = ~std::uint64_t{0};
  const std::uint64_t head = all << (begin % 64);
  const std::uint64_t tail = all >> (63 - (end - 1) % 64);
  const auto apply = [&](std::size_t word, std::uint64_t mask) {
    words[word] = set ? words[word] | mask : words[word] & ~mask;
  };
  if (first == last) {
    apply(first, head & tail);
    return;
  }
  apply(first, head);
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(first + 1),
            words.begin() + static_cast<std::ptrdiff_t>(last), set ? all : 0);
  apply(last, tail);
}

// Running bounds of the coordinates of blocks of kParticles positions (3 x kParticles
// doubles), one lane per double, each as the plain loop `lo = v < lo ? v : lo` (and the
// same for the upper bound) keeps it: a NaN never replaces a bound, and of values that
// compare equal the one held stays. Lanes over the same coordinate combine to that
// coordinate's bounds; only which of +0 and -0 came first is lost, since neither replaces
// the other.
class BlockBounds {
 public:
  static constexpr std::size_t kParticles = 4;
  static constexpr std::size_t kLanes = 3 * kParticles;

  explicit BlockBounds(const double origin[3]) {
    double start[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) start[i] = origin[i % 3];
#if defined(__SSE2__)
    for (std::size_t k = 0; k < kLanes / 2; ++k) low_[k] = high_[k] = _mm_loadu_pd(start + 2 * k);
#else
    std::memcpy(low_, start, sizeof start);
    std::memcpy(high_, start, sizeof start);
#endif
  }

  void Take(const double* values) {
#if defined(__SSE2__)
    // minpd and maxpd answer their second operand unless the first is smaller (larger).
    for (std::size_t k = 0; k < kLanes / 2; ++k) {
      const __m128d v = _mm_loadu_pd(values + 2 * k);
      low_[k] = _mm_min_pd(v, low_[k]);
      high_[k] = _mm_max_pd(v, high_[k]);
    }
#else
    for (std::size_t i = 0; i < kLanes; ++i) {
      low_[i] = values[i] < low_[i] ? values[i] : low_[i];
      high_[i] = high_[i] < values[i] ? values[i] : high_[i];
    }
#endif
  }

  // Each coordinate's bounds over all lanes.
  void Combine(double low[3], double high[3]) const {
    double lows[kLanes], highs[kLanes];
#if defined(__SSE2__)
    for (std::size_t k = 0; k < kLanes / 2; ++k) {
      _mm_storeu_pd(lows + 2 * k, low_[k]);
      _mm_storeu_pd(highs + 2 * k, high_[k]);
    }
#else
    std::memcpy(lows, low_, sizeof lows);
    std::memcpy(highs, high_, sizeof highs);
#endif
    for (std::size_t c = 0; c < 3; ++c) {
      low[c] = lows[c];
      high[c] = highs[c];
      for (std::size_t i = c + 3; i < kLanes; i += 3) {
        low[c] = lows[i] < low[c] ? lows[i] : low[c];
        high[c] = high[c] < highs[i] ? highs[i] : high[c];
      }
    }
  }

 private:
#if defined(__SSE2__)
  __m128d low_[kLanes / 2], high_[kLanes / 2];
#else
  double low_[kLanes], high_[kLanes];
#endif
};

// Group slots are gone over in chunks that stay in the first-level cache: a chunk is
// checked whole (a loop without an exit, which vectorises), then written.
constexpr std::size_t kSlotChunk = 1024;

// Whether every slot of [begin, end) holds `group`.
bool AllSlotsAre(Node* const* begin, Node* const* end, const Node* group) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(group);
  std::uintptr_t differs = 0;
  for (Node* const* slot = begin; slot != end; ++slot) {
    differs |= reinterpret_cast<std::uintptr_t>(*slot) ^ wanted;
  }
  return differs == 0;
}

// Appends a group before its children and its children before its next sibling. FindGroup depends
// on this order to return the first match in the tree. The recursion goes as deep as the groups
// are nested.
void CollectGroups(const Node* parent, std::vector<Node*>& groups) {
  for (Node* group = parent->down(); group != nullptr; group = group->next()) {
    groups.push_back(group);
    CollectGroups(group, groups);
  }
}

}  // namespace

void ParticleSystem::Grow(std::size_t size) {
  // Columns of a million particles take hundreds of megabytes: on huge pages, filling them
  // the first time costs a fraction of the page faults.
  // Attribute columns are read only where written: they grow without being filled.
  ResizeWithHugePages(positions_, size);
  velocities_.Resize(size);
  masses_.Resize(size);
  lives_.Resize(size);
  ages_.Resize(size);
  ResizeWithHugePages(groups_, size, static_cast<Node*>(nullptr));
  ResizeWithHugePages(written_, size, std::uint8_t{0});
  ResizeWithHugePages(allocated_, size, std::uint8_t{0});
}

// Compares `count` with the room left after `first`, and only then lets memchr look for a zero
// byte, which marks a free id. With 10 ids, first 8 and count 3, only 2 are left, so the scan
// never reads past the end.
bool ParticleSystem::RunAllocated(std::int64_t first, std::int32_t count) const {
  return count > 0 && first >= 0 && static_cast<std::uint64_t>(first) < allocated_.size() &&
         allocated_.size() - static_cast<std::size_t>(first) >= static_cast<std::size_t>(count) &&
         std::memchr(allocated_.data() + first, 0, static_cast<std::size_t>(count)) == nullptr;
}

std::int64_t ParticleSystem::AllocatedRun(std::int32_t count, const std::int32_t* ids) const {
  // Returns before ids[0] is read, so an empty list may come with any pointer.
  if (count <= 0) return -1;
  const auto first = static_cast<std::uint32_t>(ids[0]);
  // An or of differences rather than an early exit: the compiler vectorises it.
  std::uint32_t differs = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each id is compared with the value a run would have there. Ids 7, 8, 9 leave `differs` at 0,
    // while 7, 9, 8 set bits because 9 ^ 8 is 1. Unsigned arithmetic keeps the sum defined if it
    // wraps.
    differs |= static_cast<std::uint32_t>(ids[i]) ^ (first + static_cast<std::uint32_t>(i));
  }
  // ids[0] is passed on with its sign, so RunAllocated refuses a run that starts at a negative id.
  return differs == 0 && RunAllocated(ids[0], count) ? std::int64_t{first} : -1;
}

// Only the bits are cleared. The old values stay in the channel, and the getters put zero in their
// place as long as the bit is off.
void ParticleSystem::ClearChannelBits(std::size_t begin, std::size_t end) {
  for (Channel& channel : channels_) {
    const std::size_t held = channel.written.size() * 64;  // bits past it read unwritten
    if (begin < held) FillBits(channel.written, begin, std::min(end, held), false);
  }
}

std::int32_t ParticleSystem::Allocate(std::int32_t count, std::int32_t* ids) {
  std::int32_t made = 0;
  std::size_t id = static_cast<std::size_t>(lowestFree_);
  // The system's own limit (parameter 54 of its hook) applies as well as the test capacity.
  const std::int32_t limit =
      std::min(capacity_, hook_.data().GetInt32(HX_PARTICLE_SYSTEM_LIMIT, INT32_MAX));
  while (made < count && allocatedCount_ < limit) {
    if (id < allocated_.size()) {
      const void* hole = std::memchr(allocated_.data() + id, 0, allocated_.size() - id);
      id =
          hole != nullptr
              ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hole) - allocated_.data())
              : allocated_.size();
    }
    if (id == allocated_.size()) {
      if (id >= static_cast<std::size_t>(INT32_MAX)) break;
      // Grow by a good step: the columns are resized together, not once per particle.
      const std::size_t wanted = id + static_cast<std::size_t>(count - made);
      Grow(std::min<std::size_t>(std::max(wanted, allocated_.size() * 3 / 2),
                                 static_cast<std::size_t>(INT32_MAX)));
    }
    // Take the free run that starts here, as far as the count and the limit go.
    const std::size_t wanted = std::min<std::size_t>(
        {static_cast<std::size_t>(count - made), static_cast<std::size_t>(limit - allocatedCount_),
         allocated_.size() - id});
    const void* taken = std::memchr(allocated_.data() + id, 1, wanted);
    const std::size_t end =
        taken != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(taken) - allocated_.data())
            : id + wanted;
    std::memset(allocated_.data() + id, 1, end - id);
    std::memset(written_.data() + id, 0, end - id);  // every attribute reads its default
    ClearChannelBits(id, end);                       // and so does every channel value
    // The group slots of free ids are null already: a free clears them.
    allocatedCount_ += static_cast<std::int32_t>(end - id);
    ungrouped_ += static_cast<std::int32_t>(end - id);
    for (; id < end; ++id) ids[made++] = static_cast<std::int32_t>(id);
  }
  lowestFree_ = static_cast<std::int32_t>(id);
  return made;
}

// Gives -1 when the limit or the id range leaves no room.
std::int32_t ParticleSystem::AllocateOne() {
  std::int32_t id = -1;
  return Allocate(1, &id) == 1 ? id : -1;
}

void ParticleSystem::Free(std::int32_t id) {
  FreeMany(1, &id);
}

std::optional<Particle> ParticleSystem::Find(std::int32_t id) const {
  if (!IsAllocated(id)) return std::nullopt;
  const auto i = static_cast<std::size_t>(id);
  const std::uint8_t written = written_[i];
  Particle p;
  if (written & kPositionAttribute) p.position = positions_[i];
  if (written & kVelocityAttribute) p.velocity = velocities_.Get(i);
  if (written & kMassAttribute) p.mass = masses_.Get(i);
  if (written & kLifeAttribute) {
    p.life = lives_.Get(i);
    p.hasLife = true;
  }
  if (written & kAgeAttribute) p.age = ages_.Get(i);
  p.group = groups_[i];
  return p;
}

// Goes through AliveMany so that single and bulk answers agree; an id that is not allocated gives
// false.
bool ParticleSystem::Alive(std::int32_t id) const {
  HxBool alive = 0;
  AliveMany(1, &id, &alive);
  return alive != 0;
}

void ParticleSystem::AliveMany(std::int32_t count, const std::int32_t* ids, HxBool* alive) const {
  // Plain pointers: the stores to `alive` cannot make the compiler reload the columns.
  const std::uint8_t* written = written_.data();
  const auto answer = [&](const auto& age, const auto& life) {
    // Without a life span a particle lives on.
    const auto livesOn = [&](std::size_t id) {
      const std::uint8_t bits = written[id];
      return (bits & kLifeAttribute) == 0 ||
             Younger((bits & kAgeAttribute) != 0, age(id), life(id));
    };
    if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
      const auto at = static_cast<std::size_t>(first);
      for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        alive[i] = livesOn(at + i) ? 1 : 0;
      }
      return;
    }
    const std::uint8_t* allocated = allocated_.data();
    const std::size_t size = allocated_.size();
    for (std::int32_t i = 0; i < count; ++i) {
      const auto id = static_cast<std::uint32_t>(ids[i]);  // a negative id wraps past size
      alive[i] = id < size && allocated[id] != 0 && livesOn(id) ? 1 : 0;
    }
  };
  if (ages_.narrow() && lives_.narrow()) {
    // Both over the same denominator: a comparison of the stored numerators.
    const std::int64_t* ages = ages_.narrowData();
    const std::int64_t* lives = lives_.narrowData();
    answer(
        [ages](std::size_t id) {
          return HxTime{ages[id], HX_TIME_TICKS};
        },
        [lives](std::size_t id) {
          return HxTime{lives[id], HX_TIME_TICKS};
        });
    return;
  }
  answer([this](std::size_t id) { return ages_.Get(id); },
         [this](std::size_t id) { return lives_.Get(id); });
}

// This setter and the five below pass a list of one to their bulk forms, which check the
// allocation and do the bookkeeping for written bits or group counts.
void ParticleSystem::SetPosition(std::int32_t id, const HxVector& value) {
  SetPositions(1, &id, &value);
}
void ParticleSystem::SetVelocity(std::int32_t id, const HxVector& value) {
  SetVelocities(1, &id, &value);
}
void ParticleSystem::SetMass(std::int32_t id, double value) {
  SetMasses(1, &id, &value);
}
void ParticleSystem::SetLife(std::int32_t id, const HxTime& value) {
  SetLives(1, &id, value);
}
void ParticleSystem::SetAge(std::int32_t id, const HxTime& value) {
  SetAges(1, &id, &value);
}
void ParticleSystem::SetGroup(std::int32_t id, Node* group) {
  SetGroups(1, &id, group);
}

void ParticleSystem::FreeMany(std::int32_t count, const std::int32_t* ids) {
  // Particles mostly leave the same group one after another: its count changes once.
  Node* leaving = nullptr;
  std::int32_t left = 0;
  const auto flush = [&] {
    (leaving != nullptr ? leaving->groupParticleCount_ : ungrouped_) -= left;
    left = 0;
  };
  Node** groups = groups_.data();
  const auto leaveMany = [&](Node* group, std::int32_t many) {
    if (group != leaving) {
      flush();
      leaving = group;
    }
    left += many;
  };
  const auto leave = [&](std::uint32_t id) {
    leaveMany(groups[id], 1);
    groups[id] = nullptr;
  };
  if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
    // A run (what a bulk allocation handed out): its bytes are cleared at once. Where its
    // first particle's group (or none) holds every particle, so does it the whole run;
    // else its slots go a chunk at a time where the chunk is in one group.
    const auto at = static_cast<std::size_t>(first);
    const std::size_t last = at + static_cast<std::size_t>(count);
    Node* group = groups[at];
    if ((group != nullptr ? group->groupParticleCount_ : ungrouped_) == allocatedCount_) {
      leaveMany(group, count);
      if (group != nullptr) std::fill(groups + at, groups + last, nullptr);
    } else {
      for (std::size_t begin = at; begin < last; begin += kSlotChunk) {
        const std::size_t end = std::min(begin + kSlotChunk, last);
        if (AllSlotsAre(groups + begin, groups + end, groups[begin])) {
          leaveMany(groups[begin], static_cast<std::int32_t>(end - begin));
          std::fill(groups + begin, groups + end, nullptr);
          continue;
        }
        for (std::size_t id = begin; id < end; ++id) leave(static_cast<std::uint32_t>(id));
      }
    }
    std::memset(allocated_.data() + at, 0, static_cast<std::size_t>(count));
    allocatedCount_ -= count;
    lowestFree_ = std::min(lowestFree_, static_cast<std::int32_t>(at));
  } else {
    ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) {
      leave(id);
      allocated_[id] = 0;  // a repeated id is skipped from here on
      --allocatedCount_;
      lowestFree_ = std::min(lowestFree_, static_cast<std::int32_t>(id));
    });
  }
  flush();
}

bool ParticleSystem::HoldsGroup(const Node* group) const {
  return group->groupParticleCount_ > 0 && group->groupSystem_ == this;
}

void ParticleSystem::SetGroups(std::int32_t count, const std::int32_t* ids, Node* group) {
  // A group holds the particles of one system at a time: its count is theirs.
  if (group != nullptr && group->groupParticleCount_ > 0 && !HoldsGroup(group)) return;
  std::int32_t joined = 0;
  Node** groups = groups_.data();
  const auto join = [&](std::uint32_t id) {
    Node*& slot = groups[id];
    if (slot == group) return;
    --(slot != nullptr ? slot->groupParticleCount_ : ungrouped_);
    slot = group;
    ++joined;
  };
  if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
    // While a sequence plays, a run is mostly in the group already, or fresh and in none.
    // Where the group (or none) holds every particle, the run is in it; where no particle
    // is in a group, the run joins at once; else a chunk at a time.
    const auto at = static_cast<std::size_t>(first);
    if ((group != nullptr ? group->groupParticleCount_ : ungrouped_) == allocatedCount_) return;
    if (ungrouped_ == allocatedCount_) {
      std::fill(groups + at, groups + at + count, group);
      ungrouped_ -= count;
      group->groupParticleCount_ += count;
      group->groupSystem_ = this;
      return;
    }
    for (std::size_t begin = at; begin < at + static_cast<std::size_t>(count);
         begin += kSlotChunk) {
      const std::size_t end = std::min(begin + kSlotChunk, at + static_cast<std::size_t>(count));
      if (AllSlotsAre(groups + begin, groups + end, group)) continue;
      if (AllSlotsAre(groups + begin, groups + end, nullptr)) {
        std::fill(groups + begin, groups + end, group);
        joined += static_cast<std::int32_t>(end - begin);
        ungrouped_ -= static_cast<std::int32_t>(end - begin);
        continue;
      }
      for (std::size_t id = begin; id < end; ++id) join(static_cast<std::uint32_t>(id));
    }
  } else {
    ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) { join(id); });
  }
  if (group == nullptr) {
    ungrouped_ += joined;
  } else {
    group->groupParticleCount_ += joined;
    group->groupSystem_ = this;
  }
}

template <class T>
void ParticleSystem::SetColumn(NarrowColumn<T>& column, std::uint8_t bit, std::int32_t count,
                               const std::int32_t* ids, const T* values) {
  if (values == nullptr || count <= 0) return;
  std::uint8_t* written = written_.data();
  if (column.AllFit(values, static_cast<std::size_t>(count))) {
    auto* out = column.narrowData();
    ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t i) {
      out[id] = Narrowing<T>::ToNarrow(values[i]);
      written[id] |= bit;
    });
    return;
  }
  T* out = column.wideData();
  ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t i) {
    out[id] = values[i];
    written[id] |= bit;
  });
}

template <class T>
void ParticleSystem::SetColumn(Column<T>& column, std::uint8_t bit, std::int32_t count,
                               const std::int32_t* ids, const T* values) {
  if (values == nullptr) return;
  T* out = column.data();
  std::uint8_t* written = written_.data();
  if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
    const auto at = static_cast<std::size_t>(first);
    std::memcpy(out + at, values, sizeof(T) * static_cast<std::size_t>(count));
    for (std::size_t i = at; i < at + static_cast<std::size_t>(count); ++i) written[i] |= bit;
    return;
  }
  ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t i) {
    out[id] = values[i];
    written[id] |= bit;
  });
}

void ParticleSystem::SetPositions(std::int32_t count, const std::int32_t* ids,
                                  const HxVector* values) {
  SetColumn(positions_, kPositionAttribute, count, ids, values);
}
void ParticleSystem::SetVelocities(std::int32_t count, const std::int32_t* ids,
                                   const HxVector* values) {
  SetColumn(velocities_, kVelocityAttribute, count, ids, values);
}
void ParticleSystem::SetMasses(std::int32_t count, const std::int32_t* ids, const double* values) {
  SetColumn(masses_, kMassAttribute, count, ids, values);
}
void ParticleSystem::SetAges(std::int32_t count, const std::int32_t* ids, const HxTime* values) {
  SetColumn(ages_, kAgeAttribute, count, ids, values);
}

void ParticleSystem::SetLives(std::int32_t count, const std::int32_t* ids, const HxTime& life) {
  std::uint8_t* written = written_.data();
  if (lives_.AllFit(&life, 1)) {
    std::int64_t* out = lives_.narrowData();
    const std::int64_t ticks = Narrowing<HxTime>::ToNarrow(life);
    ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) {
      out[id] = ticks;
      written[id] |= kLifeAttribute;
    });
    return;
  }
  HxTime* out = lives_.wideData();
  ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) {
    out[id] = life;
    written[id] |= kLifeAttribute;
  });
}

// An allowance of 2 succeeds twice and then fails. A negative one is never counted down, so it
// does not run out.
bool ParticleSystem::TakeGroupAllowance() {
  if (groupAllowance_ == 0) return false;
  if (groupAllowance_ > 0) --groupAllowance_;
  return true;
}

// Walks the tree on each call and returns a new list, without the hook itself.
std::vector<Node*> ParticleSystem::Groups() const {
  std::vector<Node*> groups;
  CollectGroups(&hook_, groups);
  return groups;
}

Node* ParticleSystem::FindGroup(const std::string& name) const {
  for (Node* group : Groups()) {
    if (group->name() == name) return group;
  }
  return nullptr;
}

// Scans every id, so the cost follows the size of the columns and the result is in ascending
// order. The kept count only sizes the reservation.
std::vector<std::int32_t> ParticleSystem::GroupParticles(const Node* group) const {
  std::vector<std::int32_t> ids;
  if (group == nullptr) return ids;
  ids.reserve(static_cast<std::size_t>(group->groupParticleCount_));
  for (std::size_t id = 0; id < groups_.size(); ++id) {
    if (allocated_[id] != 0 && groups_[id] == group) ids.push_back(static_cast<std::int32_t>(id));
  }
  return ids;
}

std::int32_t ParticleSystem::GroupParticleCount(const Node* group) const {
  return group != nullptr && HoldsGroup(group) ? group->groupParticleCount_ : 0;
}

GroupSummary ParticleSystem::SummarizeGroup(const Node* group, bool speeds) const {
  GroupSummary summary;
  if (group == nullptr || !HoldsGroup(group)) return summary;
  const std::uint8_t* allocated = allocated_.data();
  const std::uint8_t* written = written_.data();
  Node* const* groups = groups_.data();
  const HxVector* positions = positions_.data();
  const std::size_t size = groups_.size();
  // A group that holds every particle (as an importer's mostly does) is answered without
  // reading the group of each.
  const bool everyParticle = group->groupParticleCount_ == allocatedCount_;
  const auto member = [&](std::size_t id) {
    return allocated[id] != 0 && (everyParticle || groups[id] == group);
  };
  const auto position = [&](std::size_t id) {
    return (written[id] & kPositionAttribute) != 0 ? positions[id] : HxVector{0, 0, 0};
  };
  std::size_t first = 0;
  for (std::uint64_t word = 0; first + sizeof word <= size; first += sizeof word) {
    std::memcpy(&word, allocated + first, sizeof word);
    if (word != 0) break;  // free ids before the first allocated one go eight at a time
  }
  while (first < size && !member(first)) ++first;
  if (first == size) return summary;
  const HxVector start = position(first);

  if (speeds) {
    // The sum of speeds keeps the order of the ids: one particle after the other.
    summary.min = summary.max = start;
    for (std::size_t id = first; id < size; ++id) {
      if (!member(id)) continue;
      if (summary.count++ > 0) {
        const HxVector p = position(id);
        summary.min = {std::min(summary.min.x, p.x), std::min(summary.min.y, p.y),
                       std::min(summary.min.z, p.z)};
        summary.max = {std::max(summary.max.x, p.x), std::max(summary.max.y, p.y),
                       std::max(summary.max.z, p.z)};
      }
      if ((written[id] & kVelocityAttribute) != 0) {
        const HxVector v = velocities_.Get(id);
        summary.speedSum += std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      }
    }
    return summary;
  }

  // The bounds are what std::min and std::max over the positions in id order give, kept in
  // independent lanes of BlockBounds, a block of particles at a time. A particle outside
  // the group reads as the first position, which never replaces a bound.
  static_assert(sizeof(HxVector) == 3 * sizeof(double));
  const double origin[3] = {start.x, start.y, start.z};
  BlockBounds bounds(origin);
  std::int32_t count = 1;
  // Whether the block from id on holds members only, their positions written.
  // Blocks of free ids (a frame that moved its particles to other ids leaves many) are
  // skipped; blocks of members only, their positions written, go over in one copy.
  enum class Block { kFree, kWhole, kMixed };
  const auto classify = [&](std::size_t id) {
    std::uint32_t in = 0, set = 0;  // allocated bytes are 0 or 1
    static_assert(BlockBounds::kParticles == sizeof in);
    std::memcpy(&in, allocated + id, sizeof in);
    std::memcpy(&set, written + id, sizeof set);
    if (in == 0) return Block::kFree;
    bool all = (in & set & 0x01010101u) == 0x01010101u;
    for (std::size_t i = 0; i < BlockBounds::kParticles && !everyParticle; ++i) {
      all &= groups[id + i] == group;
    }
    return all ? Block::kWhole : Block::kMixed;
  };
  constexpr std::size_t kBlock = BlockBounds::kParticles;
  for (std::size_t id = first + 1; id < size; id += kBlock) {
    if (size - id >= kBlock) {
      const Block block = classify(id);
      if (block == Block::kFree) continue;
      if (block == Block::kWhole) {
        bounds.Take(&positions[id].x);
        count += static_cast<std::int32_t>(kBlock);
        continue;
      }
    }
    double read[3 * kBlock];
    for (std::size_t i = 0; i < kBlock; ++i) {
      const bool in = id + i < size && member(id + i);
      const HxVector p = in ? position(id + i) : start;
      count += in ? 1 : 0;
      read[3 * i] = p.x;
      read[3 * i + 1] = p.y;
      read[3 * i + 2] = p.z;
    }
    bounds.Take(read);
  }

  // The first member whose coordinate c is zero: that zero, with its sign.
  const auto firstZero = [&](std::size_t c) {
    for (std::size_t id = first; id < size; ++id) {
      if (!member(id)) continue;
      const HxVector p = position(id);
      const double v = c == 0 ? p.x : c == 1 ? p.y : p.z;
      if (v == 0.0) return v;
    }
    return 0.0;  // not reached: a bound of zero is some member's
  };
  double low[3], high[3];
  bounds.Combine(low, high);
  for (std::size_t c = 0; c < 3; ++c) {
    // (A first NaN stays in every lane: nothing compares smaller or larger than it.)
    if (low[c] == 0.0) low[c] = firstZero(c);
    if (high[c] == 0.0) high[c] = firstZero(c);
  }
  summary.count = count;
  summary.min = {low[0], low[1], low[2]};
  summary.max = {high[0], high[1], high[2]};
  return summary;
}

void ParticleSystem::ForgetGroup(const Node* group) {
  // The group's count says how many slots hold it (free ids hold none): the pass ends at
  // the last of them, and a group without particles (the most that go) needs none.
  if (group == nullptr || !HoldsGroup(group)) return;
  for (std::size_t id = 0; id < groups_.size() && group->groupParticleCount_ > 0; ++id) {
    Node*& slot = groups_[id];
    if (slot != group) continue;
    --slot->groupParticleCount_;
    slot = nullptr;
    ++ungrouped_;
  }
}

std::int32_t ParticleSystem::AddChannel(std::int32_t dataType, std::string name) {
  Channel channel;
  channel.name = std::move(name);
  switch (dataType) {
    case HX_VALUE_VECTOR:
      channel.values = NarrowColumn<HxVector>();
      break;
    case HX_VALUE_INT32:
      channel.values = Column<std::int32_t>();
      break;
    case HX_VALUE_BOOL:
      channel.values = Column<std::int8_t>();
      break;
    case HX_VALUE_REAL:
      channel.values = NarrowColumn<double>();
      break;
    default:
      return -1;
  }
  channel.dataType = dataType;
  channels_.push_back(std::move(channel));
  return static_cast<std::int32_t>(channels_.size()) - 1;
}

bool ParticleSystem::SetChannelValue(std::int32_t id, std::int32_t index, const void* value,
                                     std::int32_t valueType) {
  if (value == nullptr || !IsAllocated(id) || index < 0 ||
      static_cast<std::size_t>(index) >= channels_.size()) {
    return false;
  }
  Channel& channel = channels_[static_cast<std::size_t>(index)];
  if (DataTypeOfValue(valueType) != channel.dataType) return false;
  const auto at = static_cast<std::size_t>(id);
  std::visit(
      [&](auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        if (values.size() <= at) GrowColumn(values, std::max(at + 1, allocated_.size()));
        T stored;
        std::memcpy(&stored, value, sizeof stored);
        WriteAt(values, at, stored);
      },
      channel.values);
  if (channel.written.size() <= at / 64) channel.written.resize(at / 64 + 1, 0);
  channel.written[at / 64] |= std::uint64_t{1} << (at % 64);
  return true;
}

Channel* ParticleSystem::WritableChannel(std::int32_t index, std::int32_t valueType) {
  if (index < 0 || static_cast<std::size_t>(index) >= channels_.size()) return nullptr;
  Channel& channel = channels_[static_cast<std::size_t>(index)];
  if (DataTypeOfValue(valueType) != channel.dataType) return nullptr;
  const std::size_t words = (allocated_.size() + 63) / 64;
  if (channel.written.size() < words) channel.written.resize(words, 0);
  std::visit(
      [&](auto& stored) {
        if (stored.size() < allocated_.size()) GrowColumn(stored, allocated_.size());
      },
      channel.values);
  return &channel;
}

bool ParticleSystem::SetChannelValues(std::int32_t count, const std::int32_t* ids,
                                      std::int32_t index, const void* values,
                                      std::int32_t valueType) {
  if (values == nullptr || ids == nullptr || count < 0) return false;
  Channel* writable = WritableChannel(index, valueType);
  if (writable == nullptr) return false;
  Channel& channel = *writable;
  std::uint64_t* bits = channel.written.data();
  const auto set = [&](auto* out, const auto& convert) {
    if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
      const auto at = static_cast<std::size_t>(first);
      for (std::int32_t i = 0; i < count; ++i) out[at + static_cast<std::size_t>(i)] = convert(i);
      FillBits(channel.written, at, at + static_cast<std::size_t>(count), true);
      return;
    }
    ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t i) {
      out[id] = convert(i);
      bits[id / 64] |= std::uint64_t{1} << (id % 64);
    });
  };
  std::visit(
      [&](auto& stored) {
        using Column = std::decay_t<decltype(stored)>;
        using T = typename Column::value_type;
        // The values may lie unaligned: each is copied out of the bytes.
        const auto* in = static_cast<const std::byte*>(values);
        const auto value = [in](std::int32_t i) {
          T v;
          std::memcpy(&v, in + sizeof(T) * static_cast<std::size_t>(i), sizeof v);
          return v;
        };
        if constexpr (std::is_same_v<Column, NarrowColumn<T>>) {
          bool fit = stored.narrow();
          for (std::int32_t i = 0; fit && i < count; ++i) fit = Narrowing<T>::Fits(value(i));
          if (fit) {
            set(stored.narrowData(),
                [&](std::int32_t i) { return Narrowing<T>::ToNarrow(value(i)); });
          } else {
            set(stored.wideData(), value);
          }
        } else {
          set(stored.data(), value);
        }
      },
      channel.values);
  return true;
}

void ParticleSystem::MarkWritten(std::size_t first, std::int32_t count, std::uint8_t bits) {
  std::uint8_t* written = written_.data();
  for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i) written[i] |= bits;
}

constexpr std::uint8_t kEveryAttribute =
    kPositionAttribute | kVelocityAttribute | kMassAttribute | kAgeAttribute | kLifeAttribute;

bool ParticleSystem::AttributeArrays(std::int32_t first, std::int32_t count,
                                     HxParticleArrays& arrays) {
  if (!RunAllocated(first, count)) return false;
  const auto at = static_cast<std::size_t>(first);
  MarkWritten(at, count, kEveryAttribute);
  arrays = {positions_.data() + at, velocities_.wideData() + at, masses_.wideData() + at,
            ages_.wideData() + at, lives_.wideData() + at};
  return true;
}

bool ParticleSystem::CompactArrays(std::int32_t first, std::int32_t count,
                                   HxParticleCompactArrays& arrays) {
  if (!RunAllocated(first, count) || !velocities_.narrow() || !masses_.narrow() ||
      !ages_.narrow() || !lives_.narrow()) {
    return false;
  }
  const auto at = static_cast<std::size_t>(first);
  MarkWritten(at, count, kEveryAttribute);
  arrays = {positions_.data() + at, &velocities_.narrowData()[at].x, masses_.narrowData() + at,
            ages_.narrowData() + at, lives_.narrowData() + at};
  return true;
}

void* ParticleSystem::ChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                                   std::int32_t valueType) {
  if (!RunAllocated(first, count)) return nullptr;
  Channel* channel = WritableChannel(index, valueType);
  if (channel == nullptr) return nullptr;
  const auto at = static_cast<std::size_t>(first);
  FillBits(channel->written, at, at + static_cast<std::size_t>(count), true);
  return std::visit([&](auto& stored) { return WideElements(stored, at); }, channel->values);
}

void* ParticleSystem::CompactChannelArray(std::int32_t index, std::int32_t first,
                                          std::int32_t count, std::int32_t valueType) {
  if (!RunAllocated(first, count)) return nullptr;
  Channel* channel = WritableChannel(index, valueType);
  if (channel == nullptr) return nullptr;
  const auto at = static_cast<std::size_t>(first);
  void* elements =
      std::visit([&](auto& stored) { return CompactElements(stored, at); }, channel->values);
  if (elements != nullptr)
    FillBits(channel->written, at, at + static_cast<std::size_t>(count), true);
  return elements;
}

bool ParticleSystem::GetChannelValue(std::int32_t id, std::int32_t index, void* value,
                                     std::int32_t valueType) const {
  if (value == nullptr || !IsAllocated(id) || index < 0 ||
      static_cast<std::size_t>(index) >= channels_.size()) {
    return false;
  }
  const Channel& channel = channels_[static_cast<std::size_t>(index)];
  if (DataTypeOfValue(valueType) != channel.dataType) return false;
  const bool current = channel.Written(static_cast<std::size_t>(id));
  std::visit(
      [&](const auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        const auto at = static_cast<std::size_t>(id);
        const T read = current && at < values.size() ? ReadAt(values, at) : T{};
        std::memcpy(value, &read, sizeof read);
      },
      channel.values);
  return true;
}

void ParticleSystem::GetPositions(std::int32_t count, const std::int32_t* ids, HxVector* values,
                                  const HxVector& missing) const {
  GetColumn([this](std::size_t id) { return positions_[id]; }, kPositionAttribute, count, ids,
            Particle().position, missing, values);
}
void ParticleSystem::GetVelocities(std::int32_t count, const std::int32_t* ids, HxVector* values,
                                   const HxVector& missing) const {
  GetColumn([this](std::size_t id) { return velocities_.Get(id); }, kVelocityAttribute, count, ids,
            Particle().velocity, missing, values);
}
void ParticleSystem::GetMasses(std::int32_t count, const std::int32_t* ids, double* values,
                               double missing) const {
  GetColumn([this](std::size_t id) { return masses_.Get(id); }, kMassAttribute, count, ids,
            Particle().mass, missing, values);
}
void ParticleSystem::GetAges(std::int32_t count, const std::int32_t* ids, HxTime* values,
                             const HxTime& missing) const {
  GetColumn([this](std::size_t id) { return ages_.Get(id); }, kAgeAttribute, count, ids,
            Particle().age, missing, values);
}

bool ParticleSystem::GetChannelValues(std::int32_t count, const std::int32_t* ids,
                                      std::int32_t index, void* values,
                                      std::int32_t valueType) const {
  if (values == nullptr || ids == nullptr || count < 0 || index < 0 ||
      static_cast<std::size_t>(index) >= channels_.size()) {
    return false;
  }
  const Channel& channel = channels_[static_cast<std::size_t>(index)];
  if (DataTypeOfValue(valueType) != channel.dataType) return false;
  std::visit(
      [&](const auto& stored) {
        using T = typename std::decay_t<decltype(stored)>::value_type;
        // Plain pointers and sizes: the loop reads the columns without reloading the vectors.
        auto* out = static_cast<std::byte*>(values);
        const std::uint8_t* allocated = allocated_.data();
        const std::uint64_t* bits = channel.written.data();
        const std::size_t size = allocated_.size();
        const std::size_t known = std::min(stored.size(), channel.written.size() * 64);
        for (std::int32_t i = 0; i < count; ++i) {
          const auto id = static_cast<std::uint32_t>(ids[i]);  // a negative id wraps past size
          const bool set = id < size && id < known && allocated[id] != 0 &&
                           ((bits[id / 64] >> (id % 64)) & 1) != 0;
          const T value = set ? ReadAt(stored, id) : T{};
          std::memcpy(out + sizeof(T) * static_cast<std::size_t>(i), &value, sizeof value);
        }
      },
      channel.values);
  return true;
}

}  // namespace hyxel::host
