// The plug-in side's calls on the host particle system, with one-by-one fallbacks.

#include "plugin/host_particles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

// Forwards particle work to a table of host functions and answers neutral values when no host
// system is bound. The table pointer kept here is set through SetParticleLibrary; Of and OfHook
// copy it, together with the scene hook node, into a handle, whose calls test that pair before
// they reach the host. Calls on many particles first check that the table is large enough to hold
// the bulk entry: if so the host gets one call, otherwise a loop makes single calls. Direct array
// access has no such loop and reports false or null instead.
const HxParticleService* library = nullptr;

// Bytes of one channel value of a value-type tag and the channel data type it fits; zeros
// for an unknown tag.
struct ChannelValueLayout {
  std::size_t size;
  std::int32_t dataType;
};

// The size doubles as the step between elements of an untyped value array, so it must match the
// type that callers really store for the tag. A tag added here needs both its size and the channel
// data type it may be written to.
ChannelValueLayout LayoutOf(std::int32_t valueType) {
  switch (valueType) {
    case HX_CHANNEL_VALUE_BOOL:
      return {sizeof(std::int8_t), HX_VALUE_BOOL};
    case HX_CHANNEL_VALUE_INT32:
      return {sizeof(std::int32_t), HX_VALUE_INT32};
    case HX_CHANNEL_VALUE_REAL:
      return {sizeof(double), HX_VALUE_REAL};
    case HX_CHANNEL_VALUE_VECTOR:
      return {sizeof(HxVector), HX_VALUE_VECTOR};
    default:
      return {0, 0};
  }
}

// The host takes counts as 32-bit integers, so a span may hold at most 2,147,483,647 ids.
std::int32_t Count(std::span<const std::int32_t> ids) {
  return static_cast<std::int32_t>(ids.size());
}

}  // namespace

const HxParticleService* ParticleLibrary() {
  return library;
}

// Only the pointer is stored, so the table must outlive its use here and in handles. Handles made
// earlier keep the pointer they were built with; a later call changes only what Of and OfHook hand
// out from then on.
void SetParticleLibrary(const HxParticleService* particleLibrary) {
  library = particleLibrary;
}

// A document without the hook yields a null node, which OfHook turns into an empty handle.
HostParticleSystem HostParticleSystem::Of(const HostDocument& document) {
  if (library == nullptr) return {};
  return OfHook(document.FindSceneHook(HX_TYPE_PARTICLE_SYSTEM));
}

// The type test matters because the node is later passed to the host as a particle system, with no
// further check on this side.
HostParticleSystem HostParticleSystem::OfHook(const HostNode& hook) {
  if (library == nullptr || !hook || hook.GetType() != HX_TYPE_PARTICLE_SYSTEM) return {};
  return {library, hook.handle()};
}

// A count of zero or less returns 0 without a host call and leaves ids untouched.
std::int32_t HostParticleSystem::AllocParticles(std::int32_t count, std::int32_t* ids) {
  return *this && count > 0 ? library_->alloc_particles(system_, count, ids) : 0;
}

// An empty handle answers -1 rather than 0, so that the failure can't be taken for particle 0.
std::int32_t HostParticleSystem::AllocParticle() {
  return *this ? library_->alloc_particle(system_) : -1;
}

void HostParticleSystem::FreeParticle(std::int32_t id) {
  if (*this) library_->free_particle(system_, id);
}

bool HostParticleSystem::Alive(std::int32_t id) const {
  return *this && library_->alive(system_, id) != 0;
}

HostVector HostParticleSystem::Position(std::int32_t id) const {
  return *this ? HostVector(library_->get_position(system_, id)) : HostVector();
}

void HostParticleSystem::SetPosition(std::int32_t id, const HostVector& position) {
  if (*this) library_->set_position(system_, id, position);
}

HostVector HostParticleSystem::Velocity(std::int32_t id) const {
  return *this ? HostVector(library_->get_velocity(system_, id)) : HostVector();
}

void HostParticleSystem::SetVelocity(std::int32_t id, const HostVector& velocity) {
  if (*this) library_->set_velocity(system_, id, velocity);
}

double HostParticleSystem::Mass(std::int32_t id) const {
  return *this ? library_->get_mass(system_, id) : 0.0;
}

void HostParticleSystem::SetMass(std::int32_t id, double mass) {
  if (*this) library_->set_mass(system_, id, mass);
}

HostTime HostParticleSystem::Life(std::int32_t id) const {
  return *this ? HostTime(library_->get_life(system_, id)) : HostTime();
}

void HostParticleSystem::SetLife(std::int32_t id, const HostTime& life) {
  if (*this) library_->set_life(system_, id, life);
}

HostTime HostParticleSystem::Age(std::int32_t id) const {
  return *this ? HostTime(library_->get_age(system_, id)) : HostTime();
}

void HostParticleSystem::SetAge(std::int32_t id, const HostTime& age) {
  if (*this) library_->set_age(system_, id, age);
}

HostNode HostParticleSystem::Group(std::int32_t id) const {
  return HostNode(*this ? library_->get_group(system_, id) : nullptr);
}

// A null group is passed on to the host as null, unlike in FreeGroup and InsertGroup, which skip
// the call.
void HostParticleSystem::SetGroup(std::int32_t id, const HostNode& group) {
  if (*this) library_->set_group(system_, id, group.handle());
}

HostNode HostParticleSystem::AllocGroup() {
  return HostNode(*this ? library_->alloc_group(system_) : nullptr);
}

void HostParticleSystem::FreeGroup(const HostNode& group) {
  if (*this && group) library_->free_group(system_, group.handle());
}

// The group itself must not be null, but the parent may be: its null handle goes to the host as it
// is.
void HostParticleSystem::InsertGroup(const HostNode& group, const HostNode& parent,
                                     std::int32_t mode) {
  if (*this && group) library_->insert_group(system_, group.handle(), parent.handle(), mode);
}

// Asks twice: a call with no buffer yields the number of groups, then a second call fills an array
// of that size.
std::vector<HostNode> HostParticleSystem::Groups() const {
  std::vector<HostNode> groups;
  if (!*this) return groups;
  const std::int32_t count = library_->get_groups(system_, nullptr, 0);
  std::vector<HxNode*> handles(static_cast<std::size_t>(count > 0 ? count : 0));
  const std::int32_t copied = library_->get_groups(system_, handles.data(), count);
  // Both limits are needed: copied keeps unfilled slots out of the result, and count keeps the
  // loop inside the array should the host report more than fitted. With count 4 and copied 3,
  // three groups are returned.
  for (std::int32_t i = 0; i < copied && i < count; ++i) groups.emplace_back(handles[i]);
  return groups;
}

std::int32_t HostParticleSystem::GroupParticleCount(const HostNode& group) const {
  return *this ? library_->group_particle_count(system_, group.handle()) : 0;
}

// Returns a snapshot of ids. Later changes to the group don't reach the returned vector.
std::vector<std::int32_t> HostParticleSystem::GroupParticles(const HostNode& group) const {
  std::vector<std::int32_t> ids;
  if (!*this) return ids;
  const std::int32_t count = library_->group_particle_count(system_, group.handle());
  if (count <= 0) return ids;
  ids.resize(static_cast<std::size_t>(count));
  const std::int32_t copied = library_->group_particles(system_, group.handle(), ids.data(), count);
  // Cuts the vector to what was really written, so no leftover zeros pass for particle ids: with
  // count 10 and copied 8, 8 ids remain. A larger answer from the host is held to count.
  ids.resize(static_cast<std::size_t>(copied < count ? copied : count));
  return ids;
}

std::int32_t HostParticleSystem::ChannelCount() const {
  return *this ? library_->channel_count(system_) : 0;
}

std::int32_t HostParticleSystem::AddChannel(std::int32_t dataType, const std::string& name) {
  return *this ? library_->add_channel(system_, dataType, name.c_str()) : -1;
}

std::string HostParticleSystem::ChannelName(std::int32_t index) const {
  if (!*this) return {};
  // ReadHostText supplies the buffer and its capacity; the lambda only adds the system and the
  // channel index to the host call.
  return ReadHostText([&](char* buffer, int capacity) {
    return library_->channel_name(system_, index, buffer, capacity);
  });
}

std::int32_t HostParticleSystem::ChannelType(std::int32_t index) const {
  return *this ? library_->channel_type(system_, index) : 0;
}

bool HostParticleSystem::SetChannelValue(std::int32_t id, std::int32_t index, const void* value,
                                         std::int32_t valueType) {
  return *this && library_->set_channel_value(system_, id, index, value, valueType) != 0;
}

bool HostParticleSystem::GetChannelValue(std::int32_t id, std::int32_t index, void* value,
                                         std::int32_t valueType) const {
  return *this && library_->get_channel_value(system_, id, index, value, valueType) != 0;
}

// The table's size tells which entries it has. If set_channel_values began at byte 400 and took 8
// bytes, the size would have to be at least 408. One test answers for all the bulk writes, so it
// relies on that entry lying after the others. It reads library_, so callers check the handle
// first.
bool HostParticleSystem::HasBulkCalls() const {
  return library_->size >=
         static_cast<std::int32_t>(offsetof(HxParticleService, set_channel_values) +
                                   sizeof library_->set_channel_values);
}

void HostParticleSystem::FreeParticles(std::span<const std::int32_t> ids) {
  if (!*this) return;
  // The return ends the call here, so the loop below runs only for hosts without the bulk entry.
  if (HasBulkCalls()) return library_->free_particles(system_, Count(ids), ids.data());
  for (std::int32_t id : ids) library_->free_particle(system_, id);
}

void HostParticleSystem::SetGroups(std::span<const std::int32_t> ids, const HostNode& group) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_groups(system_, Count(ids), ids.data(), group.handle());
  for (std::int32_t id : ids) library_->set_group(system_, id, group.handle());
}

// values must hold at least ids.size() elements, since neither path can check its length. The same
// goes for the other setters that take an array.
void HostParticleSystem::SetPositions(std::span<const std::int32_t> ids, const HxVector* values) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_positions(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) library_->set_position(system_, ids[i], values[i]);
}

void HostParticleSystem::SetVelocities(std::span<const std::int32_t> ids, const HxVector* values) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_velocities(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) library_->set_velocity(system_, ids[i], values[i]);
}

void HostParticleSystem::SetMasses(std::span<const std::int32_t> ids, const double* values) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_masses(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) library_->set_mass(system_, ids[i], values[i]);
}

// One life is applied to all the ids, unlike the array setters around it.
void HostParticleSystem::SetLives(std::span<const std::int32_t> ids, const HostTime& life) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_lives(system_, Count(ids), ids.data(), life);
  for (std::int32_t id : ids) library_->set_life(system_, id, life);
}

void HostParticleSystem::SetAges(std::span<const std::int32_t> ids, const HxTime* values) {
  if (!*this) return;
  if (HasBulkCalls()) return library_->set_ages(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) library_->set_age(system_, ids[i], values[i]);
}

bool HostParticleSystem::SetChannelValues(std::span<const std::int32_t> ids, std::int32_t index,
                                          const void* values, std::int32_t valueType) {
  if (!*this) return false;
  if (HasBulkCalls()) {
    return library_->set_channel_values(system_, Count(ids), ids.data(), index, values,
                                        valueType) != 0;
  }
  // Single calls need the address of each value, so the element size has to be known here; the
  // bulk call leaves that to the host.
  const ChannelValueLayout layout = LayoutOf(valueType);
  // Size 0 marks an unknown tag and is tested first, so its placeholder data type 0 is never
  // compared with the channel's type. A mismatch returns before anything is written.
  if (layout.size == 0 || library_->channel_type(system_, index) != layout.dataType) return false;
  const auto* bytes = static_cast<const std::byte*>(values);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Steps through the array in bytes: for 32-bit integers, the value of ids[2] starts at byte 8.
    library_->set_channel_value(system_, ids[i], index, bytes + i * layout.size, valueType);
  }
  // On this path true means that the tag fitted the channel; results of the single writes are not
  // collected.
  return true;
}

// Separate from HasBulkCalls because a table may be long enough for the bulk writes and still end
// before the bulk reads.
bool HostParticleSystem::HasBulkReads() const {
  return library_->size >=
         static_cast<std::int32_t>(offsetof(HxParticleService, get_channel_values) +
                                   sizeof library_->get_channel_values);
}

// An empty handle returns without touching values, so the caller's previous contents stay.
// Velocities, Masses and Ages behave the same way.
void HostParticleSystem::Positions(std::span<const std::int32_t> ids, HxVector* values) const {
  if (!*this) return;
  if (HasBulkReads()) return library_->get_positions(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) values[i] = library_->get_position(system_, ids[i]);
}

void HostParticleSystem::Velocities(std::span<const std::int32_t> ids, HxVector* values) const {
  if (!*this) return;
  if (HasBulkReads()) return library_->get_velocities(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) values[i] = library_->get_velocity(system_, ids[i]);
}

void HostParticleSystem::Masses(std::span<const std::int32_t> ids, double* values) const {
  if (!*this) return;
  if (HasBulkReads()) return library_->get_masses(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) values[i] = library_->get_mass(system_, ids[i]);
}

void HostParticleSystem::Ages(std::span<const std::int32_t> ids, HxTime* values) const {
  if (!*this) return;
  if (HasBulkReads()) return library_->get_ages(system_, Count(ids), ids.data(), values);
  for (std::size_t i = 0; i < ids.size(); ++i) values[i] = library_->get_age(system_, ids[i]);
}

bool HostParticleSystem::ChannelValues(std::span<const std::int32_t> ids, std::int32_t index,
                                       void* values, std::int32_t valueType) const {
  if (!*this) return false;
  if (HasBulkReads()) {
    return library_->get_channel_values(system_, Count(ids), ids.data(), index, values,
                                        valueType) != 0;
  }
  const ChannelValueLayout layout = LayoutOf(valueType);
  // As in SetChannelValues, an unknown tag or a channel of another type fails before the array is
  // touched.
  if (layout.size == 0 || library_->channel_type(system_, index) != layout.dataType) return false;
  auto* bytes = static_cast<std::byte*>(values);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::byte* value = bytes + i * layout.size;
    // A failed read clears just that element and the loop goes on, so one particle without a value
    // neither leaves stale bytes behind nor fails the whole call.
    if (library_->get_channel_value(system_, ids[i], index, value, valueType) == 0) {
      std::memset(value, 0, layout.size);
    }
  }
  return true;
}

bool HostParticleSystem::HasArrayCalls() const {
  return library_->size >= static_cast<std::int32_t>(offsetof(HxParticleService, channel_array) +
                                                     sizeof library_->channel_array);
}

bool HostParticleSystem::AttributeArrays(std::int32_t first, std::int32_t count,
                                         HxParticleArrays& arrays) {
  // The order of the tests matters: the handle is checked before HasArrayCalls reads the table's
  // size, and the size before the entry is fetched, as a shorter table has no such entry to read.
  return *this && HasArrayCalls() &&
         library_->attribute_arrays(system_, first, count, &arrays) != 0;
}

void* HostParticleSystem::ChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                                       std::int32_t valueType) {
  return *this && HasArrayCalls() ? library_->channel_array(system_, index, first, count, valueType)
                                  : nullptr;
}

// Tested apart from HasArrayCalls, so a host can offer the wide arrays without the compact ones.
bool HostParticleSystem::HasCompactArrayCalls() const {
  return library_->size >=
         static_cast<std::int32_t>(offsetof(HxParticleService, compact_channel_array) +
                                   sizeof library_->compact_channel_array);
}

// False leaves the choice of the next path to the caller; nothing here switches to
// AttributeArrays.
bool HostParticleSystem::CompactArrays(std::int32_t first, std::int32_t count,
                                       HxParticleCompactArrays& arrays) {
  return *this && HasCompactArrayCalls() &&
         library_->compact_attribute_arrays(system_, first, count, &arrays) != 0;
}

void* HostParticleSystem::CompactChannelArray(std::int32_t index, std::int32_t first,
                                              std::int32_t count, std::int32_t valueType) {
  return *this && HasCompactArrayCalls()
             ? library_->compact_channel_array(system_, index, first, count, valueType)
             : nullptr;
}

bool HostParticleSystem::HasBulkAlive() const {
  return library_->size >= static_cast<std::int32_t>(offsetof(HxParticleService, get_alive) +
                                                     sizeof library_->get_alive);
}

void HostParticleSystem::Alive(std::span<const std::int32_t> ids, HxBool* alive) const {
  if (!*this) {
    // Unlike the other bulk reads, an empty handle still fills the output, so every id reads as
    // not alive.
    std::fill(alive, alive + ids.size(), 0);
    return;
  }
  if (HasBulkAlive()) return library_->get_alive(system_, Count(ids), ids.data(), alive);
  // The comparison reduces whatever nonzero answer the host gives to 1.
  for (std::size_t i = 0; i < ids.size(); ++i) alive[i] = library_->alive(system_, ids[i]) != 0;
}

}  // namespace hyxel
