#pragma once
// Animation on the plug-in side: parameter components of objects, their tracks and the
// curves of keys. Handles own nothing; a host without the animation service answers none.

#include <cstdint>

#include "plugin/host_node.h"
#include "plugin/host_types.h"

namespace hyxel {

class HostCurve {
 public:
  HostCurve() = default;
  explicit HostCurve(HxCurve* curve) : curve_(curve) {}
  explicit operator bool() const { return curve_ != nullptr; }

  std::int32_t GetKeyCount() const;
  bool GetKey(std::int32_t index, HostTime* time, double* value) const;
  std::int32_t FindKey(const HostTime& time) const;  // -1 when none
  std::int32_t AddKey(const HostTime& time, double value);
  bool DeleteKey(std::int32_t index);
  double Evaluate(const HostTime& time) const;

 private:
  HxCurve* curve_ = nullptr;
};

class HostTrack {
 public:
  HostTrack() = default;
  explicit HostTrack(HxTrack* track) : track_(track) {}
  explicit operator bool() const { return track_ != nullptr; }

  // The object's track of a parameter component; Make answers it or a new empty one.
  static HostTrack Find(const HostNode& op, std::int32_t id, std::int32_t component);
  static HostTrack Make(const HostNode& op, std::int32_t id, std::int32_t component);
  HostCurve GetCurve() const;
  void Free();

 private:
  HxTrack* track_ = nullptr;
};

// A parameter component as a real (object vectors by HX_VECTOR_X..Z, container reals with
// component 0); false when the object has none.
bool GetParameterComponent(const HostNode& op, std::int32_t id, std::int32_t component,
                           double& value);
bool SetParameterComponent(const HostNode& op, std::int32_t id, std::int32_t component,
                           double value);

// Adds a key at `time` that holds the component's current value; the key's index, -1 when
// it could not be recorded.
std::int32_t RecordKey(const HostNode& op, std::int32_t id, std::int32_t component,
                       const HostTime& time);

// RecordKey for an angle in radians: the key's value moves by whole turns to lie within half
// a turn of the key before it, so that keys recorded from principal angles (a heading of 3.0
// then 3.5 - 2 pi) interpolate the short way round.
std::int32_t RecordAngleKey(const HostNode& op, std::int32_t id, std::int32_t component,
                            const HostTime& time);

}  // namespace hyxel
