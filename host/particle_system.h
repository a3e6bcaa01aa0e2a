#pragma once
// The particle system of a document (its scene hook): particles addressed by 32-bit ids with
// position, velocity, mass, life span, age, group and one value per data channel; groups
// are nodes kept below the hook node once inserted; channels are addressed by index.
//
// Storage is by column: one array per attribute and per data channel, indexed by id, so
// that a bulk call is a copy into contiguous memory. Allocating and freeing touch no
// attribute: an allocation clears the id's byte of written bits (an attribute not written
// since reads as its default) and the id's written bit in each data channel (a channel value
// not written since reads as zero). A bulk call over consecutive ascending allocated ids, the
// usual case after a bulk allocation, is one copy per column. Velocities, masses, ages, life
// spans and vector and real channels are kept narrow while their values fit (NarrowColumn).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/narrow_column.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class Node;

// A copy of one particle's attributes, for reading in tests and the one-by-one calls.
struct Particle {
  bool hasLife = false;  // without a life span a particle lives until it is freed
  HxVector position{0, 0, 0};
  HxVector velocity{0, 0, 0};
  double mass = 1.0;
  HxTime life{0, 1};
  HxTime age{0, 1};
  Node* group = nullptr;
};

// The attributes of a particle, as bits of its written mask.
enum ParticleAttribute : std::uint8_t {
  kPositionAttribute = 1,
  kVelocityAttribute = 2,
  kMassAttribute = 4,
  kLifeAttribute = 8,
  kAgeAttribute = 16,
};

struct Channel {
  std::string name;
  std::int32_t dataType = 0;  // HX_VALUE_VECTOR, _INT32, _REAL or _BOOL
  // One value per particle id, grown on demand.
  std::variant<NarrowColumn<HxVector>, Column<std::int32_t>, NarrowColumn<double>,
               Column<std::int8_t>>
      values;
  // One bit per id: set when the value is written, cleared when the id is allocated.
  std::vector<std::uint64_t> written;

  bool Written(std::size_t id) const {
    return id / 64 < written.size() && ((written[id / 64] >> (id % 64)) & 1) != 0;
  }
};

// What SummarizeGroup answers: the group's particle count, the bounds of their positions
// (zero for none) and the sum of their speeds.
struct GroupSummary {
  std::int32_t count = 0;
  HxVector min{0, 0, 0};
  HxVector max{0, 0, 0};
  double speedSum = 0.0;
};

class ParticleSystem {
 public:
  explicit ParticleSystem(Node& hook) : hook_(hook) {}

  Node& hook() const { return hook_; }

  // Allocation hands out the lowest free ids first, in ascending order.
  std::int32_t Allocate(std::int32_t count, std::int32_t* ids);
  std::int32_t AllocateOne();
  void Free(std::int32_t id);
  bool Alive(std::int32_t id) const;
  // alive[i] = Alive(ids[i]), 1 or 0.
  void AliveMany(std::int32_t count, const std::int32_t* ids, HxBool* alive) const;
  std::int32_t AllocatedCount() const { return allocatedCount_; }
  bool IsAllocated(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < allocated_.size() &&
           allocated_[static_cast<std::size_t>(id)] != 0;
  }
  // A copy of the particle, or nothing for an id that is not allocated.
  std::optional<Particle> Find(std::int32_t id) const;

  // One attribute of one allocated particle; setters skip an id that is not allocated.
  void SetPosition(std::int32_t id, const HxVector& value);
  void SetVelocity(std::int32_t id, const HxVector& value);
  void SetMass(std::int32_t id, double value);
  void SetLife(std::int32_t id, const HxTime& value);
  void SetAge(std::int32_t id, const HxTime& value);
  void SetGroup(std::int32_t id, Node* group);

  // Bulk forms; ids that are not allocated are skipped.
  void FreeMany(std::int32_t count, const std::int32_t* ids);
  void SetGroups(std::int32_t count, const std::int32_t* ids, Node* group);
  void SetPositions(std::int32_t count, const std::int32_t* ids, const HxVector* values);
  void SetVelocities(std::int32_t count, const std::int32_t* ids, const HxVector* values);
  void SetMasses(std::int32_t count, const std::int32_t* ids, const double* values);
  void SetLives(std::int32_t count, const std::int32_t* ids, const HxTime& life);
  void SetAges(std::int32_t count, const std::int32_t* ids, const HxTime* values);

  // A particle limit; allocation beyond it fails (tests set it to provoke failures). The
  // hook's parameter HX_PARTICLE_SYSTEM_LIMIT, when set, limits the count too.
  void SetCapacity(std::int32_t capacity) { capacity_ = capacity; }
  // How many more groups may be allocated (tests set 0 to make allocation fail); -1: any.
  void SetGroupAllowance(std::int32_t allowance) { groupAllowance_ = allowance; }
  // Takes one group allocation from the allowance; false when none is left.
  bool TakeGroupAllowance();

  // Groups (nodes below the hook, all levels, tree order).
  std::vector<Node*> Groups() const;
  // The first group, in tree order, with exactly that name; null when there is none.
  Node* FindGroup(const std::string& name) const;
  std::vector<std::int32_t> GroupParticles(const Node* group) const;
  std::int32_t GroupParticleCount(const Node* group) const;
  // One pass over the columns: the group's count and bounds, and with `speeds` the sum of
  // their speeds, as the particles' positions and velocities read.
  GroupSummary SummarizeGroup(const Node* group, bool speeds) const;
  void ForgetGroup(const Node* group);  // its particles lose their group

  std::int32_t AddChannel(std::int32_t dataType, std::string name);
  const std::vector<Channel>& channels() const { return channels_; }
  bool SetChannelValue(std::int32_t id, std::int32_t index, const void* value,
                       std::int32_t valueType);
  bool GetChannelValue(std::int32_t id, std::int32_t index, void* value,
                       std::int32_t valueType) const;
  // Bulk reads: element i of `values` receives what Find(ids[i]) holds, or `missing` for an
  // id not allocated.
  void GetPositions(std::int32_t count, const std::int32_t* ids, HxVector* values,
                    const HxVector& missing) const;
  void GetVelocities(std::int32_t count, const std::int32_t* ids, HxVector* values,
                     const HxVector& missing) const;
  void GetMasses(std::int32_t count, const std::int32_t* ids, double* values, double missing) const;
  void GetAges(std::int32_t count, const std::int32_t* ids, HxTime* values,
               const HxTime& missing) const;
  // Element i of `values` receives the value of ids[i], zero where GetChannelValue reads
  // none; false for a bad channel or value type.
  bool GetChannelValues(std::int32_t count, const std::int32_t* ids, std::int32_t index,
                        void* values, std::int32_t valueType) const;
  // The same for `count` particles; `values` is an array of the tag's type. Ids that are not
  // allocated are skipped.
  bool SetChannelValues(std::int32_t count, const std::int32_t* ids, std::int32_t index,
                        const void* values, std::int32_t valueType);
  // Writing in place: the columns of position, velocity, mass and age (or of one channel, for
  // values of that type) from id `first` on, for `count` allocated ids, marked written
  // throughout; false or null for a run that is not all allocated.
  // The wide arrays widen their columns for good.
  bool AttributeArrays(std::int32_t first, std::int32_t count, HxParticleArrays& arrays);
  void* ChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                     std::int32_t valueType);
  // The same with compact arrays; false or null where a column is wide already.
  bool CompactArrays(std::int32_t first, std::int32_t count, HxParticleCompactArrays& arrays);
  void* CompactChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                            std::int32_t valueType);

 private:
  void Grow(std::size_t size);
  // Whether the group has particles, and they are this system's.
  bool HoldsGroup(const Node* group) const;
  // Writes values[i] into the column at ids[i] and marks the attribute `bit` written.
  template <class T>
  void SetColumn(Column<T>& column, std::uint8_t bit, std::int32_t count, const std::int32_t* ids,
                 const T* values);
  template <class T>
  void SetColumn(NarrowColumn<T>& column, std::uint8_t bit, std::int32_t count,
                 const std::int32_t* ids, const T* values);
  // Reads element id of `read` (a callable) where the attribute `bit` was written.
  template <typename T, typename Read>
  void GetColumn(const Read& read, std::uint8_t bit, std::int32_t count, const std::int32_t* ids,
                 const T& unset, const T& missing, T* values) const {
    const std::size_t size = allocated_.size();
    for (std::int32_t i = 0; i < count; ++i) {
      const auto id = static_cast<std::uint32_t>(ids[i]);  // a negative id wraps past size
      if (id >= size || allocated_[id] == 0) {
        values[i] = missing;
      } else {
        values[i] = (written_[id] & bit) != 0 ? read(id) : unset;
      }
    }
  }
  // Marks the attributes written for ids first .. first + count - 1.
  void MarkWritten(std::size_t first, std::int32_t count, std::uint8_t bits);
  // The first of `ids` when they are `count` consecutive ascending ids, all allocated; else -1.
  std::int64_t AllocatedRun(std::int32_t count, const std::int32_t* ids) const;
  // True when ids first .. first + count - 1 are all allocated (count > 0).
  bool RunAllocated(std::int64_t first, std::int32_t count) const;
  // The channel for values of `valueType`, its columns grown to every id; null when unfit.
  Channel* WritableChannel(std::int32_t index, std::int32_t valueType);
  // Clears the channels' written bits of ids begin .. end - 1, just allocated: a reused id's
  // channel values read zero again.
  void ClearChannelBits(std::size_t begin, std::size_t end);
  // Calls write(id, i) for each ids[i] that is allocated.
  template <class Write>
  void ForEachAllocated(std::int32_t count, const std::int32_t* ids, Write&& write) {
    if (const std::int64_t first = AllocatedRun(count, ids); first >= 0) {
      // No checks left in the loop: the compiler can vectorise the simple writers.
      for (std::int32_t i = 0; i < count; ++i) write(static_cast<std::uint32_t>(first + i), i);
      return;
    }
    const std::uint8_t* allocated = allocated_.data();
    const std::size_t size = allocated_.size();
    for (std::int32_t i = 0; i < count; ++i) {
      const auto id = static_cast<std::uint32_t>(ids[i]);  // a negative id wraps past size
      if (id < size && allocated[id] != 0) write(id, i);
    }
  }

  Node& hook_;
  // Columns by id.
  Column<HxVector> positions_;
  NarrowColumn<HxVector> velocities_;
  NarrowColumn<double> masses_;
  NarrowColumn<HxTime> lives_, ages_;
  Column<Node*> groups_;
  Column<std::uint8_t> written_;    // ParticleAttribute bits set since the allocation
  Column<std::uint8_t> allocated_;  // by id, beside the columns: lookups stay small
  std::vector<Channel> channels_;
  std::int32_t allocatedCount_ = 0;
  std::int32_t ungrouped_ = 0;   // allocated particles in no group
  std::int32_t lowestFree_ = 0;  // no free id lies below it
  std::int32_t capacity_ = INT32_MAX;
  std::int32_t groupAllowance_ = -1;
};

}  // namespace hyxel::host
