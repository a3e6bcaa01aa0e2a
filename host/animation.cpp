/*
 * Evaluates keyed curves at rational times and stores the results in a node's parameters.
 * ApplyTracks drives this: it evaluates the curve of each track and passes the value to
 * SetParameterComponent, which changes one component of an object vector or of an entry in the
 * node's data. Curves rely on their keys being sorted by time without duplicates, an order that
 * Add keeps and Evaluate's binary search needs. Times are ordered exactly by CompareTimes, and
 * floating point enters only when interpolating.
 */
#include "host/animation.h"

#include <algorithm>

#include "host/node.h"
#include "host/transform.h"

namespace hyxel::host {

namespace {
// `__extension__` keeps pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 Wide;  // holds any product of two 64-bit integers
}  // namespace

// Multiplying out by denominators of opposite sign reverses the order, which `flip` undoes. For
// 1/-2 and 1/3 the products are 3 and -2, so left is greater, but `flip` turns the answer into -1.
// Equal values match in any form: 1/2 and 2/4 both give 4.
int CompareTimes(const HxTime& a, const HxTime& b) {
  // Cross products in 128 bits: exact for every pair of 64-bit rationals.
  const bool flip = (a.denominator < 0) != (b.denominator < 0);
  const Wide left = static_cast<Wide>(a.numerator) * b.denominator;
  const Wide right = static_cast<Wide>(b.numerator) * a.denominator;
  if (left == right) return 0;
  return (left < right) != flip ? -1 : 1;
}

namespace {

// The quotient may be rounded, so it serves for interpolation weights and not for ordering keys.
double Seconds(const HxTime& t) {
  return t.denominator == 0 ? 0.0
                            : static_cast<double>(t.numerator) / static_cast<double>(t.denominator);
}

// The pointer leads into `v` itself, so it lasts only as long as that vector; an unknown component
// gives null.
double* Component(HxVector& v, std::int32_t component) {
  switch (component) {
    case HX_VECTOR_X:
      return &v.x;
    case HX_VECTOR_Y:
      return &v.y;
    case HX_VECTOR_Z:
      return &v.z;
    default:
      return nullptr;
  }
}

// ObjectVector and SetObjectVector treat any id without a case as the global rotation, so an id
// added here needs a case in both.
bool IsObjectVector(std::int32_t id) {
  return id == HX_OBJECT_POSITION || id == HX_OBJECT_ROTATION || id == HX_OBJECT_SCALE ||
         id == HX_OBJECT_GLOBAL_POSITION || id == HX_OBJECT_GLOBAL_ROTATION;
}

HxVector ObjectVector(const Node& op, std::int32_t id) {
  switch (id) {
    case HX_OBJECT_POSITION:
      return op.localMatrix().off;
    case HX_OBJECT_ROTATION:
      return op.rotation();
    case HX_OBJECT_SCALE:
      return op.scale();
    case HX_OBJECT_GLOBAL_POSITION:
      return op.GlobalMatrix().off;
    default:
      return RotationOf(op.GlobalMatrix());
  }
}

// Positions are set by replacing only the offset of a copied matrix, so its axes stay as they
// were.
void SetObjectVector(Node& op, std::int32_t id, const HxVector& v) {
  switch (id) {
    case HX_OBJECT_POSITION: {
      Matrix m = op.localMatrix();
      m.off = v;
      op.SetLocalMatrix(m, false);
      return;
    }
    case HX_OBJECT_ROTATION:
      op.SetRotation(v);
      return;
    case HX_OBJECT_SCALE:
      op.SetScale(v);
      return;
    case HX_OBJECT_GLOBAL_POSITION: {
      Matrix m = op.GlobalMatrix();
      m.off = v;
      op.SetGlobalMatrix(m);
      return;
    }
    default: {
      // Rebuilds the matrix from the new rotation with the present offset and scale.
      const Matrix m = op.GlobalMatrix();
      op.SetGlobalMatrix(ComposeMatrix(m.off, v, ScaleOf(m)));
    }
  }
}

}  // namespace

// Matches by value, so a search for 2/4 finds a key stored at 1/2.
std::int32_t Curve::Find(const HxTime& time) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (CompareTimes(keys_[i].time, time) == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Inserting at the first key that is not earlier keeps the order: with keys at 0, 1 and 2, time
// 3/2 goes in at index 2 and the last key moves to 3. A key at an equal time only gets the new
// value, so times stay unique.
std::int32_t Curve::Add(const HxTime& time, double value) {
  auto at = std::lower_bound(keys_.begin(), keys_.end(), time, [](const Key& key, const HxTime& t) {
    return CompareTimes(key.time, t) < 0;
  });
  if (at != keys_.end() && CompareTimes(at->time, time) == 0) {
    at->value = value;
  } else {
    at = keys_.insert(at, Key{time, value});
  }
  return static_cast<std::int32_t>(at - keys_.begin());
}

bool Curve::Delete(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) return false;
  keys_.erase(keys_.begin() + index);
  return true;
}

// Holds the first and last values outside the keys and is linear between them: with 10 at time 0
// and 20 at time 2, time 1/2 gives w = 0.25 and 12.5.
double Curve::Evaluate(const HxTime& time) const {
  if (keys_.empty()) return 0.0;
  if (CompareTimes(time, keys_.front().time) <= 0) return keys_.front().value;
  if (CompareTimes(time, keys_.back().time) >= 0) return keys_.back().value;
  // The returns above leave a time strictly between the first and last keys, so `after` is neither
  // begin nor end and the key before it exists.
  auto after = std::upper_bound(
      keys_.begin(), keys_.end(), time,
      [](const HxTime& t, const Key& key) { return CompareTimes(t, key.time) < 0; });
  const Key& a = *(after - 1);
  const Key& b = *after;
  if (CompareTimes(a.time, time) == 0) return a.value;
  const double t0 = Seconds(a.time), t1 = Seconds(b.time);
  // Two distinct times can round to the same double; the weight 0 then avoids a division by zero.
  const double w = t1 > t0 ? (Seconds(time) - t0) / (t1 - t0) : 0.0;
  return a.value + (b.value - a.value) * w;
}

// On false, `value` is left untouched.
bool GetParameterComponent(const Node& op, std::int32_t id, std::int32_t component, double& value) {
  if (IsObjectVector(id)) {
    HxVector v = ObjectVector(op, id);
    const double* c = Component(v, component);
    if (c == nullptr) return false;
    value = *c;
    return true;
  }
  const Value* entry = op.data().Find(id);
  if (entry == nullptr) return false;
  if (const auto* v = std::get_if<HxVector>(entry)) {
    HxVector copy = *v;
    const double* c = Component(copy, component);
    if (c == nullptr) return false;
    value = *c;
    return true;
  }
  // A scalar has a single component, numbered 0.
  if (component != 0) return false;
  if (const auto* r = std::get_if<double>(entry))
    value = *r;
  else if (const auto* i = std::get_if<std::int32_t>(entry))
    value = *i;
  else if (const auto* b = std::get_if<bool>(entry))
    value = *b ? 1.0 : 0.0;
  else
    return false;
  return true;
}

// Reads the whole vector, changes one component and writes it back, so the others survive. The
// type already stored decides the conversion: 2.9 becomes 2 in an integer entry. An id without an
// entry is refused, not created.
bool SetParameterComponent(Node& op, std::int32_t id, std::int32_t component, double value) {
  if (IsObjectVector(id)) {
    HxVector v = ObjectVector(op, id);
    double* c = Component(v, component);
    if (c == nullptr) return false;
    *c = value;
    SetObjectVector(op, id, v);
    return true;
  }
  const Value* entry = op.data().Find(id);
  if (entry == nullptr) return false;
  if (const auto* v = std::get_if<HxVector>(entry)) {
    HxVector copy = *v;
    double* c = Component(copy, component);
    if (c == nullptr) return false;
    *c = value;
    op.data().SetVector(id, copy);
    return true;
  }
  if (component != 0) return false;
  if (std::holds_alternative<double>(*entry))
    op.data().SetReal(id, value);
  else if (std::holds_alternative<std::int32_t>(*entry))
    op.data().SetInt32(id, static_cast<std::int32_t>(value));
  else if (std::holds_alternative<bool>(*entry))
    op.data().SetBool(id, value != 0.0);
  else
    return false;
  return true;
}

void ApplyTracks(Node& op, const HxTime& time) {
  for (const auto& track : op.tracks()) {
    // An empty curve evaluates to 0.0, which would overwrite the parameter.
    if (track->curve.keys().empty()) continue;
    SetParameterComponent(op, track->id, track->component, track->curve.Evaluate(time));
  }
}

}  // namespace hyxel::host
