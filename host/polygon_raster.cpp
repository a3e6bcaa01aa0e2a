/*
 * Draws polygon faces by projecting their corners, then either tracing the edges or filling
 * triangles under a depth test. Paint places and checks each polygon, works out one lit colour for
 * the whole face and hands it to Fill as one or two triangles. Fill keeps the largest 1 / depth
 * seen at each pixel, and that buffer lasts as long as the painter, so objects painted through the
 * same painter hide one another. Wire lines neither read nor update it.
 */
#include "host/polygon_raster.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/math.h"
#include "host/node.h"

namespace hyxel::host {

namespace {

HxVector Difference(const HxVector& a, const HxVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const HxVector& a, const HxVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

HxVector Cross(const HxVector& a, const HxVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// How brightly a face of normal `normal` at `centre` shows to a light at the camera: a
// quarter ambient, the rest by the angle, the same on both sides.
float Brightness(const HxVector& normal, const HxVector& centre, const HxVector& eye) {
  const HxVector view = Difference(eye, centre);
  const double lengths = std::sqrt(Dot(normal, normal) * Dot(view, view));
  // A face with no area, or an eye exactly at its centre, has no angle and counts as fully lit. At
  // 60 degrees the cosine is 0.5, which gives 0.25 + 0.375 = 0.625.
  const double cosine = lengths > 0.0 ? std::abs(Dot(normal, view)) / lengths : 1.0;
  return static_cast<float>(0.25 + 0.75 * cosine);
}

// Twice the signed area of the triangle a, b, p: the sign tells on which side of the line a-b the
// point lies, and zero means on it.
double Edge(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

// A stored 1 / depth of 0 stands for infinitely far, so the first face to reach a pixel wins
// there.
PolygonPainter::PolygonPainter(RasterImage& image, const RasterCamera& camera)
    : image_(image),
      projection_(camera, image.width, image.height),
      nearest_(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
               0.0) {}

std::size_t PolygonPainter::Paint(Node& object, const HxMatrix& world, Color color,
                                  PolygonStyle style) {
  const std::vector<HxVector>& points = object.points();
  std::size_t painted = 0;
  for (const HxPolygon& polygon : object.polygons()) {
    const bool triangle = polygon.c == polygon.d;
    const std::size_t count = triangle ? 3 : 4;
    const std::array<std::int32_t, 4> index{polygon.a, polygon.b, polygon.c, polygon.d};
    std::array<HxVector, 4> p{};
    std::array<Corner, 4> corner{};
    bool visible = true;
    for (std::size_t k = 0; k < count && visible; ++k) {
      double depth = 0.0;
      // The index is checked before it is used to read a point; one bad corner drops the whole
      // polygon.
      visible = index[k] >= 0 && static_cast<std::size_t>(index[k]) < points.size();
      if (!visible) break;
      p[k] = Transform(world, points[static_cast<std::size_t>(index[k])]);
      visible = projection_.Project(p[k], corner[k].x, corner[k].y, depth);
      // A corner that passed has a depth above 1e-6, so this is finite; for a refused one the
      // value goes unused.
      corner[k].inverse = 1.0 / depth;
    }
    if (!visible) continue;
    ++painted;
    if (style == PolygonStyle::kWire) {
      for (std::size_t k = 0; k < count; ++k) {
        const Corner& next = corner[(k + 1) % count];
        image_.Line(corner[k].x, corner[k].y, next.x, next.y, color);
      }
      continue;
    }
    const HxVector normal = Cross(Difference(p[1], p[0]), Difference(p[2], p[0]));
    const HxVector centre = Scale(Add(Add(p[0], p[1]), p[2]), 1.0 / 3.0);
    const float light = Brightness(normal, centre, projection_.position());
    const Color lit{color.r * light, color.g * light, color.b * light};
    Fill(corner[0], corner[1], corner[2], lit);
    // A quad is split along the diagonal from corner 0 to corner 2, and both halves share the
    // light computed from its first three corners.
    if (!triangle) Fill(corner[0], corner[2], corner[3], lit);
  }
  return painted;
}

void PolygonPainter::Fill(const Corner& a, const Corner& b, const Corner& c, Color color) {
  const double area = Edge(a.x, a.y, b.x, b.y, c.x, c.y);
  // Written as a negation so that a NaN area is refused along with slivers too thin to divide by.
  if (!(std::abs(area) > 1e-12)) return;
  const auto low = [](double v) { return static_cast<std::int32_t>(std::floor(v)); };
  const std::int32_t x0 = std::max(0, low(std::min({a.x, b.x, c.x})));
  const std::int32_t y0 = std::max(0, low(std::min({a.y, b.y, c.y})));
  const std::int32_t x1 = std::min(image_.width - 1, low(std::max({a.x, b.x, c.x})));
  const std::int32_t y1 = std::min(image_.height - 1, low(std::max({a.y, b.y, c.y})));
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Dividing by the signed area makes the weights positive inside for either winding, so faces
      // turned away are filled too.
      const double wa = Edge(b.x, b.y, c.x, c.y, px, py) / area;
      const double wb = Edge(c.x, c.y, a.x, a.y, px, py) / area;
      const double wc = 1.0 - wa - wb;
      if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
      // Midway between corners at depths 1 and 4 this gives 0.625, a depth of 1.6, not 2.5.
      const double inverse = wa * a.inverse + wb * b.inverse + wc * c.inverse;
      double& nearest =
          nearest_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) +
                   static_cast<std::size_t>(x)];
      // On equal depth the face painted first stays.
      if (inverse <= nearest) continue;
      nearest = inverse;
      image_.Set(x, y, color);
    }
  }
}

}  // namespace hyxel::host
