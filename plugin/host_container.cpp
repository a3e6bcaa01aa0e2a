// The plug-in side's calls on host parameter containers.

#include "plugin/host_container.h"

#include "plugin/host_api.h"
#include "plugin/host_node.h"

namespace hyxel {

namespace {

// Reads the table without a null test, so it may run only while SetHostApi has a table in place.
// The HostContainer methods test their own handle first, so a null handle never gets here: reads
// then give the fallback or an empty value, and writes do nothing.
const HxContainerService& Service() {
  return *HostApi()->container;
}

}  // namespace

std::int32_t HostContainer::ValueType(std::int32_t id) const {
  // A null handle looks the same as a missing entry.
  return container_ ? Service().value_type(container_, id) : HX_VALUE_NONE;
}

void HostContainer::Remove(std::int32_t id) {
  if (container_) Service().remove(container_, id);
}

std::int32_t HostContainer::GetInt32(std::int32_t id, std::int32_t fallback) const {
  return container_ ? Service().get_int32(container_, id, fallback) : fallback;
}

void HostContainer::SetInt32(std::int32_t id, std::int32_t value) {
  if (container_) Service().set_int32(container_, id, value);
}

std::int64_t HostContainer::GetInt64(std::int32_t id, std::int64_t fallback) const {
  return container_ ? Service().get_int64(container_, id, fallback) : fallback;
}

void HostContainer::SetInt64(std::int32_t id, std::int64_t value) {
  if (container_) Service().set_int64(container_, id, value);
}

double HostContainer::GetReal(std::int32_t id, double fallback) const {
  return container_ ? Service().get_real(container_, id, fallback) : fallback;
}

void HostContainer::SetReal(std::int32_t id, double value) {
  if (container_) Service().set_real(container_, id, value);
}

bool HostContainer::GetBool(std::int32_t id, bool fallback) const {
  // Flags cross the interface as 0 or 1, and any nonzero answer reads as true.
  return container_ ? Service().get_bool(container_, id, fallback ? 1 : 0) != 0 : fallback;
}

void HostContainer::SetBool(std::int32_t id, bool value) {
  if (container_) Service().set_bool(container_, id, value ? 1 : 0);
}

HostVector HostContainer::GetVector(std::int32_t id, HostVector fallback) const {
  return container_ ? HostVector(Service().get_vector(container_, id, fallback)) : fallback;
}

void HostContainer::SetVector(std::int32_t id, const HostVector& value) {
  if (container_) Service().set_vector(container_, id, value);
}

HostTime HostContainer::GetTime(std::int32_t id, HostTime fallback) const {
  return container_ ? HostTime(Service().get_time(container_, id, fallback)) : fallback;
}

void HostContainer::SetTime(std::int32_t id, const HostTime& value) {
  if (container_) Service().set_time(container_, id, value);
}

std::string HostContainer::GetText(std::int32_t id) const {
  if (!container_) return {};
  // ReadHostText may run this twice: a text of 511 bytes fits its first buffer, while one of 600
  // is read again into 601 bytes. The lambda must therefore be repeatable.
  return ReadHostText([&](char* buffer, int capacity) {
    return Service().get_text(container_, id, buffer, capacity);
  });
}

void HostContainer::SetText(std::int32_t id, const std::string& text) {
  if (container_) Service().set_text(container_, id, text.c_str());
}

void HostContainer::SetFilename(std::int32_t id, const std::string& path) {
  if (container_) Service().set_filename(container_, id, path.c_str());
}

HostNode HostContainer::GetLink(std::int32_t id) const {
  return HostNode(container_ ? Service().get_link(container_, id) : nullptr);
}

void HostContainer::SetLink(std::int32_t id, const HostNode& node) {
  if (container_) Service().set_link(container_, id, node.handle());
}

void* HostContainer::GetPointer(std::int32_t id) const {
  return container_ ? Service().get_pointer(container_, id) : nullptr;
}

void HostContainer::SetPointer(std::int32_t id, void* address) {
  // Without a release function nobody is told when the entry goes, so the owner must keep the
  // address valid while it can still be read.
  if (container_) Service().set_pointer(container_, id, address, nullptr);
}

void HostContainer::SetSharedPointer(std::int32_t id, void* address, HxReleaseFunction release) {
  // With a null handle nothing is stored and release is not called, so the address stays the
  // caller's. SetSharedObject tests the handle before it gives up its object, which would leak
  // otherwise.
  if (container_) Service().set_pointer(container_, id, address, release);
}

std::vector<HxGradientKnot> HostContainer::GetGradient(std::int32_t id) const {
  std::vector<HxGradientKnot> knots;
  if (!container_) return knots;
  // A null buffer with capacity 0 only asks for the number of knots; the second call copies them.
  const std::int32_t count = Service().get_gradient(container_, id, nullptr, 0);
  if (count <= 0) return knots;
  knots.resize(static_cast<std::size_t>(count));
  const std::int32_t copied = Service().get_gradient(container_, id, knots.data(), count);
  // The second answer need not equal the first: with 5 counted, 3 copied leaves 3 knots, and an
  // answer of 7 is held to the 5 that fit.
  knots.resize(static_cast<std::size_t>(std::min(copied, count)));
  return knots;
}

void HostContainer::SetGradient(std::int32_t id, const std::vector<HxGradientKnot>& knots) {
  if (container_) {
    Service().set_gradient(container_, id, knots.data(), static_cast<std::int32_t>(knots.size()));
  }
}

HostContainer HostContainer::GetContainer(std::int32_t id) {
  // The final 1 asks the host to create a missing container, so this call can change the parent;
  // FindContainer passes 0 and only looks.
  return HostContainer(container_ ? Service().get_container(container_, id, 1) : nullptr);
}

HostContainer HostContainer::FindContainer(std::int32_t id) const {
  return HostContainer(container_ ? Service().get_container(container_, id, 0) : nullptr);
}

void HostContainer::CopyFrom(const HostContainer& source) {
  // Both handles must be set; otherwise the target keeps its content.
  if (container_ && source.container_) Service().copy(container_, source.container_);
}

// Needs the host table at construction, so such an object cannot be a static built before system
// init.
OwnedContainer::OwnedContainer() : container_(Service().alloc()) {}

OwnedContainer::~OwnedContainer() {
  // The table must still be set here, and handles copied from get() must not be used afterwards.
  if (container_) Service().free(container_.handle());
}

}  // namespace hyxel
