#pragma once
// Tags of polygon objects beyond their data: which kinds the user sees and which hold one
// element per point or polygon, the phong tag, and copying a generator's tags onto the
// object it built.

#include <cstdint>

namespace hyxel::host {

class Host;
class Node;

// Point and polygon data tags are the host's own bookkeeping: hidden from the user.
bool TagIsVisible(std::int32_t type);
// Tags whose data follow the points or polygons of their object (and go stale when those
// change).
bool TagIsVariable(std::int32_t type);

// On: the phong tag of `op` (an existing one is reused, else one is made last) with the
// angle limit and angle set. Off: removes the phong tag; answers null.
Node* SetPhong(Host& host, Node* op, bool on, bool angleLimit, double angle);

// Chooses tags by kind: 1 only those that are, 0 only those that are not, -1 either.
struct TagChoice {
  std::int32_t visible = -1;
  std::int32_t variable = -1;
};

// Copies the chosen tags of `source` onto the end of `destination`'s tags; hierarchical
// also pairs their children in order and copies theirs.
void CopyTagsTo(Host& host, Node* source, Node* destination, TagChoice choice, bool hierarchical);

}  // namespace hyxel::host
