// The animation service of the interface table: parameter components, tracks, curves and
// keys of objects.
#include <memory>

#include "host/animation.h"
#include "host/interface_table.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

// Reads and writes parameter components of an object and edits the tracks, curves and keys that
// animate them. Handles are the host's own pointers under opaque names, so a call tests for null,
// casts and works on the object directly. A node's list owns its tracks and the curve is a member
// of its track, so the path runs from node to track to curve to key. RecordKey walks that whole
// path in one call. Failure shows as 0, null or -1, depending on the result type.
Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}
Track* T(HxTrack* track) {
  return reinterpret_cast<Track*>(track);
}
const Track* T(const HxTrack* track) {
  return reinterpret_cast<const Track*>(track);
}
HxTrack* H(Track* track) {
  return reinterpret_cast<HxTrack*>(track);
}
Curve* C(HxCurve* curve) {
  return reinterpret_cast<Curve*>(curve);
}
const Curve* C(const HxCurve* curve) {
  return reinterpret_cast<const Curve*>(curve);
}

// A linear search in which both id and component must match. MakeTrack relies on it to keep a
// single track per pair.
Track* Find(Node& op, std::int32_t id, std::int32_t component) {
  for (const auto& track : op.tracks()) {
    if (track->id == id && track->component == component) return track.get();
  }
  return nullptr;
}

HxBool GetParameter(HxNode* op, std::int32_t id, std::int32_t component, double* value) {
  // The value is read into a local, so the caller's variable keeps its content on failure. A null
  // `value` turns the call into a test for the component.
  double v = 0.0;
  if (!op || !GetParameterComponent(*N(op), id, component, v)) return 0;
  if (value) *value = v;
  return 1;
}
HxBool SetParameter(HxNode* op, std::int32_t id, std::int32_t component, double value) {
  try {
    return op && SetParameterComponent(*N(op), id, component, value) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

HxTrack* FindTrack(HxNode* op, std::int32_t id, std::int32_t component) {
  return op ? H(Find(*N(op), id, component)) : nullptr;
}
HxTrack* MakeTrack(HxNode* op, std::int32_t id, std::int32_t component) {
  try {
    if (!op) return nullptr;
    // An existing track is handed back unchanged, so a repeated call adds no duplicate.
    if (Track* found = Find(*N(op), id, component)) return H(found);
    auto track = std::make_unique<Track>();
    track->id = id;
    track->component = component;
    // FreeTrack finds the list through this pointer and does nothing when it is null.
    track->owner = N(op);
    N(op)->tracks().push_back(std::move(track));
    // The move has emptied `track`, so the handle must come from the list entry.
    return H(N(op)->tracks().back().get());
  } catch (...) {
    return nullptr;
  }
}
// Erasing the entry destroys the track together with its curve, so handles to either must not be
// used afterwards.
void FreeTrack(HxTrack* track) {
  if (!track || T(track)->owner == nullptr) return;
  auto& tracks = T(track)->owner->tracks();
  for (auto it = tracks.begin(); it != tracks.end(); ++it) {
    if (it->get() == T(track)) {
      tracks.erase(it);
      // The loop has to end here, because the erase has invalidated `it`.
      return;
    }
  }
}
std::int32_t TrackCount(HxNode* op) {
  return op ? static_cast<std::int32_t>(N(op)->tracks().size()) : 0;
}
HxTrack* TrackAt(HxNode* op, std::int32_t index) {
  if (!op || index < 0 || static_cast<std::size_t>(index) >= N(op)->tracks().size()) return nullptr;
  return H(N(op)->tracks()[static_cast<std::size_t>(index)].get());
}
void TrackParameter(const HxTrack* track, std::int32_t* id, std::int32_t* component) {
  if (id) *id = track ? T(track)->id : 0;
  if (component) *component = track ? T(track)->component : 0;
}
HxCurve* TrackCurve(HxTrack* track) {
  return track ? reinterpret_cast<HxCurve*>(&T(track)->curve) : nullptr;
}

std::int32_t KeyCount(const HxCurve* curve) {
  return curve ? static_cast<std::int32_t>(C(curve)->keys().size()) : 0;
}
HxBool GetKey(const HxCurve* curve, std::int32_t index, HxTime* time, double* value) {
  if (!curve || index < 0 || static_cast<std::size_t>(index) >= C(curve)->keys().size()) return 0;
  const Key& key = C(curve)->keys()[static_cast<std::size_t>(index)];
  if (time) *time = key.time;
  if (value) *value = key.value;
  return 1;
}
std::int32_t FindKey(const HxCurve* curve, HxTime time) {
  return curve ? C(curve)->Find(time) : -1;
}
std::int32_t AddKey(HxCurve* curve, HxTime time, double value) {
  try {
    // A zero denominator is refused before the curve sees the time.
    return curve && time.denominator != 0 ? C(curve)->Add(time, value) : -1;
  } catch (...) {
    return -1;
  }
}
HxBool DeleteKey(HxCurve* curve, std::int32_t index) {
  return curve && C(curve)->Delete(index) ? 1 : 0;
}
double Evaluate(const HxCurve* curve, HxTime time) {
  return curve ? C(curve)->Evaluate(time) : 0.0;
}
// Keys the component's present value at `time`. The value is read before MakeTrack runs, so an
// unreadable component gives -1 and leaves no empty track behind.
std::int32_t RecordKey(HxNode* op, std::int32_t id, std::int32_t component, HxTime time) {
  double value = 0.0;
  if (!op || time.denominator == 0 || !GetParameterComponent(*N(op), id, component, value))
    return -1;
  HxTrack* track = MakeTrack(op, id, component);
  return track ? AddKey(TrackCurve(track), time, value) : -1;
}

// The entries are matched to the service's fields by position, so their order must follow the
// struct.
const HxAnimationService kAnimation = {
    sizeof(HxAnimationService),
    1,
    GetParameter,
    SetParameter,
    FindTrack,
    MakeTrack,
    FreeTrack,
    TrackCount,
    TrackAt,
    TrackParameter,
    TrackCurve,
    KeyCount,
    GetKey,
    FindKey,
    AddKey,
    DeleteKey,
    Evaluate,
    RecordKey,
};

}  // namespace

const HxAnimationService& AnimationServiceTable() {
  return kAnimation;
}

}  // namespace hyxel::host
