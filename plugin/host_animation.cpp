/*
 * Wraps the host's animation service so that callers need not test for it. Each call into the host
 * fetches the service table through Animation and needs both the table and a handle; when either
 * is missing the answer is null, false, zero or -1. Lookups can thus be chained, as in
 * RecordAngleKey, where a missing track gives an empty curve that tests false.
 */
#include "plugin/host_animation.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxAnimationService* Animation() {
  const HxHostInterface* api = HostApi();
  // The field may be read only when the size the table states for itself reaches the field's end,
  // so this is tested first.
  if (api == nullptr || api->size < static_cast<std::int32_t>(offsetof(HxHostInterface, animation) +
                                                              sizeof(api->animation))) {
    return nullptr;
  }
  return api->animation;
}

}  // namespace

std::int32_t HostCurve::GetKeyCount() const {
  const auto* s = Animation();
  return s && curve_ ? s->key_count(curve_) : 0;
}

bool HostCurve::GetKey(std::int32_t index, HostTime* time, double* value) const {
  const auto* s = Animation();
  // The host writes into locals, so a failed call leaves the caller's variables untouched; either
  // pointer may be null when not wanted.
  HxTime t{0, 1};
  double v = 0.0;
  if (!s || !curve_ || !s->get_key(curve_, index, &t, &v)) return false;
  if (time) *time = t;
  if (value) *value = v;
  return true;
}

std::int32_t HostCurve::FindKey(const HostTime& time) const {
  const auto* s = Animation();
  return s && curve_ ? s->find_key(curve_, time) : -1;
}

std::int32_t HostCurve::AddKey(const HostTime& time, double value) {
  const auto* s = Animation();
  return s && curve_ ? s->add_key(curve_, time, value) : -1;
}

bool HostCurve::DeleteKey(std::int32_t index) {
  const auto* s = Animation();
  return s && curve_ && s->delete_key(curve_, index) != 0;
}

double HostCurve::Evaluate(const HostTime& time) const {
  const auto* s = Animation();
  return s && curve_ ? s->evaluate(curve_, time) : 0.0;
}

HostTrack HostTrack::Find(const HostNode& op, std::int32_t id, std::int32_t component) {
  const auto* s = Animation();
  return HostTrack(s && op ? s->find_track(op.handle(), id, component) : nullptr);
}

HostTrack HostTrack::Make(const HostNode& op, std::int32_t id, std::int32_t component) {
  const auto* s = Animation();
  return HostTrack(s && op ? s->make_track(op.handle(), id, component) : nullptr);
}

HostCurve HostTrack::GetCurve() const {
  const auto* s = Animation();
  return HostCurve(s && track_ ? s->track_curve(track_) : nullptr);
}

void HostTrack::Free() {
  if (const auto* s = Animation(); s && track_) s->free_track(track_);
  // Other copies of this handle keep the old pointer and must not be used after this.
  track_ = nullptr;
}

bool GetParameterComponent(const HostNode& op, std::int32_t id, std::int32_t component,
                           double& value) {
  const auto* s = Animation();
  return s && op && s->get_parameter(op.handle(), id, component, &value) != 0;
}

bool SetParameterComponent(const HostNode& op, std::int32_t id, std::int32_t component,
                           double value) {
  const auto* s = Animation();
  return s && op && s->set_parameter(op.handle(), id, component, value) != 0;
}

std::int32_t RecordKey(const HostNode& op, std::int32_t id, std::int32_t component,
                       const HostTime& time) {
  const auto* s = Animation();
  return s && op ? s->record_key(op.handle(), id, component, time) : -1;
}

std::int32_t RecordAngleKey(const HostNode& op, std::int32_t id, std::int32_t component,
                            const HostTime& time) {
  const std::int32_t index = RecordKey(op, id, component, time);
  // Index 0 has no key before it to compare with and -1 is a failed recording, so both go back as
  // they are.
  if (index <= 0) return index;
  HostCurve curve = HostTrack::Find(op, id, component).GetCurve();
  double before = 0.0, value = 0.0;
  if (!curve || !curve.GetKey(index - 1, nullptr, &before) ||
      !curve.GetKey(index, nullptr, &value)) {
    return index;
  }
  constexpr double kTurn = 2.0 * std::numbers::pi;
  // The nearest whole number of turns: with 9.0 before and -3.0 recorded, 12.0 / 6.283 = 1.91
  // rounds to 2 and 9.566 is stored. The key after this one is not adjusted, so a whole curve
  // keeps the rule only when its keys are recorded in rising time.
  const double turns = std::round((before - value) / kTurn);
  return turns == 0.0 ? index : curve.AddKey(time, value + turns * kTurn);
}

}  // namespace hyxel
