#pragma once
// Polygonised copies of a document and the particles of classic emitters, over the host's
// services for them.

#include <cstdint>
#include <optional>

#include "plugin/host_interface.h"
#include "plugin/host_node.h"

namespace hyxel {

// A polygonised copy that frees itself once; empty when the host cannot make one.
class PolygonizedCopy {
 public:
  PolygonizedCopy() = default;
  static PolygonizedCopy Make(const HostDocument& document, bool keepAnimation);
  ~PolygonizedCopy() { Reset(); }
  PolygonizedCopy(PolygonizedCopy&& other) noexcept : copy_(other.copy_) { other.copy_ = {}; }
  PolygonizedCopy& operator=(PolygonizedCopy&& other) noexcept;
  PolygonizedCopy(const PolygonizedCopy&) = delete;
  PolygonizedCopy& operator=(const PolygonizedCopy&) = delete;

  const HostDocument& document() const { return copy_; }
  explicit operator bool() const { return static_cast<bool>(copy_); }
  void Reset();

 private:
  explicit PolygonizedCopy(HostDocument copy) : copy_(copy) {}
  HostDocument copy_;
};

// The particle count of an emitter (0 without a particle tag or an emitter service).
std::int32_t EmitterParticleCount(const HostNode& emitter);
// Particle `index` of an emitter's particle tag.
std::optional<HxEmitterParticle> EmitterParticle(const HostNode& tag, std::int32_t index);

}  // namespace hyxel
