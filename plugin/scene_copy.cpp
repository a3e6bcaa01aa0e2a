/*
 * Reaches two service groups of the host's table: one makes and frees polygonised documents, the
 * other reports emitter particles. Every use first looks its group up again, and an absent group
 * gives an empty copy, 0 or nullopt.
 */
#include "plugin/scene_copy.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

// A service group of the table, or null when the host's table is too short to hold it.
template <class Service>
const Service* Group(const Service* HxHostInterface::*field, std::size_t end) {
  const HxHostInterface* api = HostApi();
  // `end` is the offset just past the field, so a table of exactly that size still holds it. The
  // test must come before the field is read, as a shorter table ends before it.
  if (api == nullptr || static_cast<std::size_t>(api->size) < end) return nullptr;
  return api->*field;
}

const HxPolygonizeService* Polygonize() {
  return Group(&HxHostInterface::polygonize, offsetof(HxHostInterface, polygonize) + sizeof(void*));
}

const HxEmitterService* Emitters() {
  return Group(&HxHostInterface::emitters, offsetof(HxHostInterface, emitters) + sizeof(void*));
}

}  // namespace

PolygonizedCopy PolygonizedCopy::Make(const HostDocument& document, bool keepAnimation) {
  const HxPolygonizeService* service = Polygonize();
  if (service == nullptr || !document) return {};
  return PolygonizedCopy(HostDocument(service->polygonize(document.handle(), keepAnimation)));
}

PolygonizedCopy& PolygonizedCopy::operator=(PolygonizedCopy&& other) noexcept {
  if (this != &other) {
    // The copy held so far goes back to the host first. Emptying `other` afterwards leaves a
    // single owner, so the new copy is freed once.
    Reset();
    copy_ = other.copy_;
    other.copy_ = {};
  }
  return *this;
}

void PolygonizedCopy::Reset() {
  if (copy_) {
    if (const HxPolygonizeService* service = Polygonize()) service->free_copy(copy_.handle());
  }
  copy_ = {};
}

std::int32_t EmitterParticleCount(const HostNode& emitter) {
  const HxEmitterService* service = Emitters();
  return service && emitter ? service->particle_count(emitter.handle()) : 0;
}

std::optional<HxEmitterParticle> EmitterParticle(const HostNode& tag, std::int32_t index) {
  const HxEmitterService* service = Emitters();
  HxEmitterParticle particle{};
  if (service == nullptr || !tag || service->get_particle(tag.handle(), index, &particle) == 0) {
    return std::nullopt;
  }
  return particle;
}

}  // namespace hyxel
