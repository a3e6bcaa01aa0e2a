// The reference host's particle system: particle columns, groups and data channels.

#include "host/particle_system.h"

#include <algorithm>
#include <cstring>

#include "host/node.h"
#include "utilities/huge_pages.h"

namespace hyxel::host {

namespace {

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
  const std::int64_t denominator = hasAge ? age.denominator : life.denominator;
  const bool exact = (denominator == life.denominator) & (life.denominator > 0) &
                     (numerator > -kExact) & (numerator < kExact) & (life.numerator > -kExact) &
                     (life.numerator < kExact);
  if (exact) [[likely]] {
    return numerator < life.numerator;
  }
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

template <class T>
T& Slot(std::vector<T>& values, std::int32_t id) {
  if (values.size() <= static_cast<std::size_t>(id))
    values.resize(static_cast<std::size_t>(id) + 1);
  return values[static_cast<std::size_t>(id)];
}

template <class T>
T Read(const std::vector<T>& values, std::int32_t id) {
  return static_cast<std::size_t>(id) < values.size() ? values[static_cast<std::size_t>(id)] : T{};
}

// Sets (or clears) the bits [begin, end) of a bit set; the set must hold them.
void FillBits(std::vector<std::uint64_t>& words, std::size_t begin, std::size_t end, bool set) {
  const auto put = [&](std::size_t bit) {
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    words[bit / 64] = set ? words[bit / 64] | mask : words[bit / 64] & ~mask;
  };
  for (; begin < end && begin % 64 != 0; ++begin) put(begin);
  if (begin + 64 <= end) {
    std::fill(words.begin() + static_cast<std::ptrdiff_t>(begin / 64),
              words.begin() + static_cast<std::ptrdiff_t>(end / 64), set ? ~std::uint64_t{0} : 0);
    begin = end / 64 * 64;
  }
  for (; begin < end; ++begin) put(begin);
}

void CollectGroups(const Node* parent, std::vector<Node*>& groups) {
  for (Node* group = parent->down(); group != nullptr; group = group->next()) {
    groups.push_back(group);
    CollectGroups(group, groups);
  }
}

}  // namespace

void ParticleSystem::Join(Node*& slot, Node* group) {
  if (slot == group) return;
  if (slot != nullptr) --slot->groupParticleCount_;
  slot = group;
  if (group != nullptr) ++group->groupParticleCount_;
}

void ParticleSystem::Grow(std::size_t size) {
  // Columns of a million particles take hundreds of megabytes: on huge pages, filling them
  // the first time costs a fraction of the page faults.
  ResizeWithHugePages(positions_, size);
  ResizeWithHugePages(velocities_, size);
  ResizeWithHugePages(masses_, size);
  ResizeWithHugePages(lives_, size);
  ResizeWithHugePages(ages_, size);
  ResizeWithHugePages(groups_, size, static_cast<Node*>(nullptr));
  ResizeWithHugePages(written_, size, std::uint8_t{0});
  ResizeWithHugePages(allocated_, size, std::uint8_t{0});
}

bool ParticleSystem::RunAllocated(std::int64_t first, std::int32_t count) const {
  return count > 0 && first >= 0 && static_cast<std::uint64_t>(first) < allocated_.size() &&
         allocated_.size() - static_cast<std::size_t>(first) >= static_cast<std::size_t>(count) &&
         std::memchr(allocated_.data() + first, 0, static_cast<std::size_t>(count)) == nullptr;
}

std::int64_t ParticleSystem::AllocatedRun(std::int32_t count, const std::int32_t* ids) const {
  if (count <= 0) return -1;
  const auto first = static_cast<std::uint32_t>(ids[0]);
  // An or of differences rather than an early exit: the compiler vectorises it.
  std::uint32_t differs = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    differs |= static_cast<std::uint32_t>(ids[i]) ^ (first + static_cast<std::uint32_t>(i));
  }
  return differs == 0 && RunAllocated(ids[0], count) ? std::int64_t{first} : -1;
}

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
    for (; id < end; ++id) ids[made++] = static_cast<std::int32_t>(id);
  }
  lowestFree_ = static_cast<std::int32_t>(id);
  return made;
}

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
  if (written & kVelocityAttribute) p.velocity = velocities_[i];
  if (written & kMassAttribute) p.mass = masses_[i];
  if (written & kLifeAttribute) {
    p.life = lives_[i];
    p.hasLife = true;
  }
  if (written & kAgeAttribute) p.age = ages_[i];
  p.group = groups_[i];
  return p;
}

bool ParticleSystem::Alive(std::int32_t id) const {
  HxBool alive = 0;
  AliveMany(1, &id, &alive);
  return alive != 0;
}

void ParticleSystem::AliveMany(std::int32_t count, const std::int32_t* ids, HxBool* alive) const {
  // Plain pointers: the stores to `alive` cannot make the compiler reload the columns.
  const std::uint8_t* written = written_.data();
  const HxTime* ages = ages_.data();
  const HxTime* lives = lives_.data();
  // Without a life span a particle lives on.
  const auto livesOn = [&](std::size_t id) {
    const std::uint8_t bits = written[id];
    return (bits & kLifeAttribute) == 0 ||
           Younger((bits & kAgeAttribute) != 0, ages[id], lives[id]);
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
}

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
  Node** groups = groups_.data();
  const auto leave = [&](std::uint32_t id) {
    Node*& slot = groups[id];
    if (slot != leaving) {
      if (leaving != nullptr) leaving->groupParticleCount_ -= left;
      leaving = slot;
      left = 0;
    }
    ++left;
    slot = nullptr;
  };
  if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
    // A run (what a bulk allocation handed out): its bytes are cleared at once.
    const auto at = static_cast<std::uint32_t>(first);
    for (std::uint32_t id = at; id < at + static_cast<std::uint32_t>(count); ++id) leave(id);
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
  if (leaving != nullptr) leaving->groupParticleCount_ -= left;
}

void ParticleSystem::SetGroups(std::int32_t count, const std::int32_t* ids, Node* group) {
  std::int32_t joined = 0;
  Node** groups = groups_.data();
  if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
    // While a sequence plays, a run is mostly in the group already, or fresh and in none.
    Node** begin = groups + first;
    Node** end = begin + count;
    if (std::all_of(begin, end, [group](const Node* slot) { return slot == group; })) return;
    if (std::all_of(begin, end, [](const Node* slot) { return slot == nullptr; })) {
      std::fill(begin, end, group);
      if (group != nullptr) group->groupParticleCount_ += count;
      return;
    }
  }
  ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) {
    Node*& slot = groups[id];
    if (slot == group) return;
    if (slot != nullptr) --slot->groupParticleCount_;
    slot = group;
    ++joined;
  });
  if (group != nullptr) group->groupParticleCount_ += joined;
}

template <class T>
void ParticleSystem::SetColumn(std::vector<T>& column, std::uint8_t bit, std::int32_t count,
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
  HxTime* out = lives_.data();
  std::uint8_t* written = written_.data();
  ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t) {
    out[id] = life;
    written[id] |= kLifeAttribute;
  });
}

bool ParticleSystem::TakeGroupAllowance() {
  if (groupAllowance_ == 0) return false;
  if (groupAllowance_ > 0) --groupAllowance_;
  return true;
}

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
  return group == nullptr ? 0 : group->groupParticleCount_;
}

void ParticleSystem::ForgetGroup(const Node* group) {
  if (group == nullptr) return;
  for (std::size_t id = 0; id < groups_.size(); ++id) {
    if (allocated_[id] != 0 && groups_[id] == group) Join(groups_[id], nullptr);
  }
}

std::int32_t ParticleSystem::AddChannel(std::int32_t dataType, std::string name) {
  Channel channel;
  channel.name = std::move(name);
  switch (dataType) {
    case HX_VALUE_VECTOR:
      channel.values = std::vector<HxVector>();
      break;
    case HX_VALUE_INT32:
      channel.values = std::vector<std::int32_t>();
      break;
    case HX_VALUE_BOOL:
      channel.values = std::vector<std::int8_t>();
      break;
    case HX_VALUE_REAL:
      channel.values = std::vector<double>();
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
  std::visit([&](auto& values) { std::memcpy(&Slot(values, id), value, sizeof values[0]); },
             channel.values);
  const auto at = static_cast<std::size_t>(id);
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
        ResizeWithHugePages(stored, std::max(stored.size(), allocated_.size()));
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
  std::visit(
      [&](auto& stored) {
        using T = typename std::decay_t<decltype(stored)>::value_type;
        // Plain pointers: stores through them cannot make the compiler reload the vectors.
        const auto* in = static_cast<const std::byte*>(values);
        T* out = stored.data();
        if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
          const auto at = static_cast<std::size_t>(first);
          std::memcpy(out + at, in, sizeof(T) * static_cast<std::size_t>(count));
          FillBits(channel.written, at, at + static_cast<std::size_t>(count), true);
          return;
        }
        std::uint64_t* bits = channel.written.data();
        ForEachAllocated(count, ids, [&](std::uint32_t id, std::int32_t i) {
          std::memcpy(out + id, in + sizeof(T) * static_cast<std::size_t>(i), sizeof(T));
          bits[id / 64] |= std::uint64_t{1} << (id % 64);
        });
      },
      channel.values);
  return true;
}

bool ParticleSystem::AttributeArrays(std::int32_t first, std::int32_t count,
                                     HxParticleArrays& arrays) {
  if (!RunAllocated(first, count)) return false;
  const auto at = static_cast<std::size_t>(first);
  std::uint8_t* written = written_.data();
  constexpr std::uint8_t kBits =
      kPositionAttribute | kVelocityAttribute | kMassAttribute | kAgeAttribute | kLifeAttribute;
  for (std::size_t i = at; i < at + static_cast<std::size_t>(count); ++i) written[i] |= kBits;
  arrays = {positions_.data() + at, velocities_.data() + at, masses_.data() + at, ages_.data() + at,
            lives_.data() + at};
  return true;
}

void* ParticleSystem::ChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                                   std::int32_t valueType) {
  if (!RunAllocated(first, count)) return nullptr;
  Channel* channel = WritableChannel(index, valueType);
  if (channel == nullptr) return nullptr;
  const auto at = static_cast<std::size_t>(first);
  FillBits(channel->written, at, at + static_cast<std::size_t>(count), true);
  return std::visit([&](auto& stored) -> void* { return stored.data() + at; }, channel->values);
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
        const T read = current ? Read(values, id) : T{};
        std::memcpy(value, &read, sizeof read);
      },
      channel.values);
  return true;
}

void ParticleSystem::GetPositions(std::int32_t count, const std::int32_t* ids, HxVector* values,
                                  const HxVector& missing) const {
  GetColumn(positions_, kPositionAttribute, count, ids, Particle().position, missing, values);
}
void ParticleSystem::GetVelocities(std::int32_t count, const std::int32_t* ids, HxVector* values,
                                   const HxVector& missing) const {
  GetColumn(velocities_, kVelocityAttribute, count, ids, Particle().velocity, missing, values);
}
void ParticleSystem::GetMasses(std::int32_t count, const std::int32_t* ids, double* values,
                               double missing) const {
  GetColumn(masses_, kMassAttribute, count, ids, Particle().mass, missing, values);
}
void ParticleSystem::GetAges(std::int32_t count, const std::int32_t* ids, HxTime* values,
                             const HxTime& missing) const {
  GetColumn(ages_, kAgeAttribute, count, ids, Particle().age, missing, values);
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
        auto* out = static_cast<T*>(values);
        const std::uint8_t* allocated = allocated_.data();
        const std::uint64_t* bits = channel.written.data();
        const T* in = stored.data();
        const std::size_t size = allocated_.size();
        const std::size_t known = std::min(stored.size(), channel.written.size() * 64);
        for (std::int32_t i = 0; i < count; ++i) {
          const auto id = static_cast<std::uint32_t>(ids[i]);  // a negative id wraps past size
          const bool set = id < size && id < known && allocated[id] != 0 &&
                           ((bits[id / 64] >> (id % 64)) & 1) != 0;
          out[i] = set ? in[id] : T{};
        }
      },
      channel.values);
  return true;
}

}  // namespace hyxel::host
