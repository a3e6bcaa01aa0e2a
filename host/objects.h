#pragma once
// Object types of the reference host: which types derive from which, and the parameters a
// new object starts with (display colour; a camera's lens and clipping).

#include <cstdint>

namespace hyxel::host {

class Node;

// Whether `type` is `base` or derives from it (a polygon object is a point object).
bool IsInstanceOf(std::int32_t type, std::int32_t base);

// Sets the parameters a new node of its type starts with.
void SetObjectDefaults(Node& node);

}  // namespace hyxel::host
