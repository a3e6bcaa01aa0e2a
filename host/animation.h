#pragma once
// Animation of the reference host: a track animates one component of one parameter of an
// object through a curve of keys. Keys are kept in time order and compared by exact time;
// between keys the curve is linear, before the first and after the last it holds their
// values (a real host offers splines; linear keeps every value checkable).

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Node;

// Exact order of two rational times: -1, 0 or 1.
int CompareTimes(const HxTime& a, const HxTime& b);

struct Key {
  HxTime time{0, 1};
  double value = 0.0;
};

class Curve {
 public:
  const std::vector<Key>& keys() const { return keys_; }
  std::int32_t Find(const HxTime& time) const;  // -1 when no key has this time
  std::int32_t Add(const HxTime& time, double value);
  bool Delete(std::int32_t index);
  double Evaluate(const HxTime& time) const;

 private:
  std::vector<Key> keys_;
};

struct Track {
  std::int32_t id = 0;
  std::int32_t component = 0;
  Curve curve;
  Node* owner = nullptr;  // the object that holds the track
};

// A parameter component of an object as a real: the own and global position, rotation and
// scale (HX_OBJECT_*, components HX_VECTOR_X..Z), or container entries (vectors by
// component; reals, integers and booleans with component 0). False when there is none.
bool GetParameterComponent(const Node& op, std::int32_t id, std::int32_t component, double& value);
bool SetParameterComponent(Node& op, std::int32_t id, std::int32_t component, double value);

// Sets every animated parameter of `op` to its curve's value at `time`.
void ApplyTracks(Node& op, const HxTime& time);

}  // namespace hyxel::host
