/*
 * Builds sphere and disc meshes as rings of points around the Y axis joined by quads.
 * MakePrimitive allocates the polygon object, stores the parameters in it and lets BuildSphere or
 * BuildDisc fill it. Point indices are counted from 0, so the builders need an object that has no
 * points yet.
 */
#include "host/render_primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/container.h"
#include "host/host.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

// A missing value gives 24; 2 becomes 3 and 5000 becomes 1024.
std::int32_t Segments(const Container& parameters, std::int32_t id) {
  return std::clamp(parameters.GetInt32(id, 24), 3, 1024);
}

// Rings of points around the Y axis: ring r at height heights[r] with radius radii[r].
void AddRing(Node* polygon, double radius, double height, std::int32_t segments) {
  for (std::int32_t s = 0; s < segments; ++s) {
    const double a = 2.0 * std::numbers::pi * s / segments;
    polygon->points().push_back({radius * std::cos(a), height, radius * std::sin(a)});
  }
}

// Quads between two consecutive rings that start at point indices a and b.
void JoinRings(Node* polygon, std::int32_t a, std::int32_t b, std::int32_t segments) {
  for (std::int32_t s = 0; s < segments; ++s) {
    // Wraps the last quad to the ring's start: with 4 segments, a = 0 and b = 4, s = 3 gives {3,
    // 0, 4, 7}.
    const std::int32_t t = (s + 1) % segments;
    polygon->polygons().push_back({a + s, a + t, b + t, b + s});
  }
}

void BuildSphere(Node* polygon, const Container& parameters) {
  const double radius = parameters.GetReal(HX_SPHERE_RADIUS, 100.0);
  const std::int32_t segments = Segments(parameters, HX_SPHERE_SEGMENTS);
  // With 24 segments this is 12 bands, so 11 rings between two poles: 266 points, the bottom pole
  // at index 265. With 3 segments it is 2 bands around a single ring.
  const std::int32_t rings = std::max(2, segments / 2);
  polygon->points().push_back({0, radius, 0});
  for (std::int32_t r = 1; r < rings; ++r) {
    const double theta = std::numbers::pi * r / rings;
    AddRing(polygon, radius * std::sin(theta), radius * std::cos(theta), segments);
  }
  polygon->points().push_back({0, -radius, 0});
  const auto bottom = static_cast<std::int32_t>(polygon->points().size()) - 1;
  for (std::int32_t s = 0; s < segments; ++s) {
    const std::int32_t t = (s + 1) % segments;
    // Triangles repeat their third corner as the fourth. The corner order makes the normals point
    // outwards.
    polygon->polygons().push_back({0, 1 + t, 1 + s, 1 + s});
    const std::int32_t last = 1 + (rings - 2) * segments;
    polygon->polygons().push_back({last + s, last + t, bottom, bottom});
  }
  for (std::int32_t r = 0; r + 2 < rings; ++r) {
    JoinRings(polygon, 1 + r * segments, 1 + (r + 1) * segments, segments);
  }
}

void BuildDisc(Node* polygon, const Container& parameters) {
  const double inner = std::max(0.0, parameters.GetReal(HX_DISC_INNER_RADIUS, 0.0));
  const double outer = std::max(inner, parameters.GetReal(HX_DISC_OUTER_RADIUS, 100.0));
  const std::int32_t segments = Segments(parameters, HX_DISC_SEGMENTS);
  // The real value is truncated after clamping, so 2.9 gives 2 rings.
  const auto rings =
      static_cast<std::int32_t>(std::clamp(parameters.GetReal(HX_DISC_RINGS, 1.0), 1.0, 256.0));
  // One more circle than rings: radii 0 to 100 with 4 rings give circles at 0, 25, 50, 75 and 100.
  for (std::int32_t r = 0; r <= rings; ++r) {
    AddRing(polygon, inner + (outer - inner) * r / rings, 0.0, segments);
  }
  for (std::int32_t r = 0; r < rings; ++r) {
    JoinRings(polygon, r * segments, (r + 1) * segments, segments);
  }
}

}  // namespace

Node* MakePrimitive(Host& host, std::int32_t type, const Container& parameters) {
  if (type != HX_TYPE_SPHERE && type != HX_TYPE_DISC) return nullptr;
  Node* polygon = host.Alloc(HX_TYPE_POLYGON);
  if (polygon == nullptr) return nullptr;
  polygon->data() = parameters;
  // Set after the copy, which would otherwise replace it. The container keeps the parameters as
  // given, not the clamped values used for the mesh.
  polygon->data().SetInt32(HX_PRIMITIVE_TYPE, type);
  polygon->SetName(type == HX_TYPE_SPHERE ? "Sphere" : "Disc");
  if (type == HX_TYPE_SPHERE) {
    BuildSphere(polygon, parameters);
  } else {
    BuildDisc(polygon, parameters);
  }
  return polygon;
}

}  // namespace hyxel::host
