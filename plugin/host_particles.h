#pragma once
// The host's particle system seen from the plug-in side. The library handle is looked up
// once at start-up (ParticleLibrary); HostParticleSystem binds it to one document's system.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "plugin/host_node.h"
#include "plugin/host_types.h"

namespace hyxel {

// The particle system library of the host, or null when the host has none.
const HxParticleService* ParticleLibrary();
void SetParticleLibrary(const HxParticleService* library);

class HostParticleSystem {
 public:
  HostParticleSystem() = default;
  // The particle system scene hook of `document`; empty without library, document or hook.
  static HostParticleSystem Of(const HostDocument& document);
  // The particle system of a scene hook node; empty without library or for another node.
  static HostParticleSystem OfHook(const HostNode& hook);

  explicit operator bool() const { return library_ != nullptr && system_ != nullptr; }
  HostNode node() const { return HostNode(system_); }

  std::int32_t AllocParticles(std::int32_t count, std::int32_t* ids);
  std::int32_t AllocParticle();
  void FreeParticle(std::int32_t id);
  bool Alive(std::int32_t id) const;
  HostVector Position(std::int32_t id) const;
  void SetPosition(std::int32_t id, const HostVector& position);
  HostVector Velocity(std::int32_t id) const;
  void SetVelocity(std::int32_t id, const HostVector& velocity);
  double Mass(std::int32_t id) const;
  void SetMass(std::int32_t id, double mass);
  HostTime Life(std::int32_t id) const;
  void SetLife(std::int32_t id, const HostTime& life);
  HostTime Age(std::int32_t id) const;
  void SetAge(std::int32_t id, const HostTime& age);
  HostNode Group(std::int32_t id) const;
  void SetGroup(std::int32_t id, const HostNode& group);

  HostNode AllocGroup();
  void FreeGroup(const HostNode& group);
  void InsertGroup(const HostNode& group, const HostNode& parent = HostNode(),
                   std::int32_t mode = 2);
  std::vector<HostNode> Groups() const;
  std::int32_t GroupParticleCount(const HostNode& group) const;
  std::vector<std::int32_t> GroupParticles(const HostNode& group) const;

  std::int32_t ChannelCount() const;
  std::int32_t AddChannel(std::int32_t dataType, const std::string& name);
  std::string ChannelName(std::int32_t index) const;
  std::int32_t ChannelType(std::int32_t index) const;
  // `value` points to the type the tag names (HX_CHANNEL_VALUE_*).
  bool SetChannelValue(std::int32_t id, std::int32_t index, const void* value,
                       std::int32_t valueType);
  bool GetChannelValue(std::int32_t id, std::int32_t index, void* value,
                       std::int32_t valueType) const;

  // Bulk forms: element i of an array belongs to ids[i]. A host without the bulk calls is
  // served one particle at a time.
  void FreeParticles(std::span<const std::int32_t> ids);
  void SetGroups(std::span<const std::int32_t> ids, const HostNode& group);
  void SetPositions(std::span<const std::int32_t> ids, const HxVector* values);
  void SetVelocities(std::span<const std::int32_t> ids, const HxVector* values);
  void SetMasses(std::span<const std::int32_t> ids, const double* values);
  void SetLives(std::span<const std::int32_t> ids, const HostTime& life);
  void SetAges(std::span<const std::int32_t> ids, const HxTime* values);
  // `values` is an array of the type the tag names.
  bool SetChannelValues(std::span<const std::int32_t> ids, std::int32_t index, const void* values,
                        std::int32_t valueType);
  // Bulk reads into arrays of ids.size() elements; a host without them is asked one particle
  // at a time. A channel value that a particle does not have reads 0.
  void Positions(std::span<const std::int32_t> ids, HxVector* values) const;
  void Velocities(std::span<const std::int32_t> ids, HxVector* values) const;
  void Masses(std::span<const std::int32_t> ids, double* values) const;
  void Ages(std::span<const std::int32_t> ids, HxTime* values) const;
  bool ChannelValues(std::span<const std::int32_t> ids, std::int32_t index, void* values,
                     std::int32_t valueType) const;
  // alive[i] answers Alive(ids[i]); a host without the bulk call is asked one at a time.
  void Alive(std::span<const std::int32_t> ids, HxBool* alive) const;

  // Writing in place: the host's own arrays for the allocated particles first .. first +
  // count - 1, or false / null when the host has none for them (older hosts, other storage,
  // a particle of the run not allocated): the Set calls above then do the same. Every element
  // counts as written: write each one before particles are next allocated or freed or a
  // channel is added, which may move the arrays.
  bool AttributeArrays(std::int32_t first, std::int32_t count, HxParticleArrays& arrays);
  // Channel `index`, as an array of the type the tag names (HX_CHANNEL_VALUE_*).
  void* ChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                     std::int32_t valueType);
  // The same into compact arrays, for values that are floats to begin with: false / null
  // also where the host keeps the values wider; the wide arrays above then serve.
  bool CompactArrays(std::int32_t first, std::int32_t count, HxParticleCompactArrays& arrays);
  void* CompactChannelArray(std::int32_t index, std::int32_t first, std::int32_t count,
                            std::int32_t valueType);

 private:
  bool HasBulkCalls() const;
  bool HasBulkReads() const;
  bool HasArrayCalls() const;
  bool HasCompactArrayCalls() const;
  bool HasBulkAlive() const;

  HostParticleSystem(const HxParticleService* library, HxNode* system)
      : library_(library), system_(system) {}

  const HxParticleService* library_ = nullptr;
  HxNode* system_ = nullptr;
};

}  // namespace hyxel
