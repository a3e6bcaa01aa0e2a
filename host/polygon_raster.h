#pragma once
// Paints polygon objects into a raster image as a viewport shows them: flat-shaded faces lit
// from the camera, each hidden behind nearer ones, or the faces' edges as lines.

#include <cstddef>
#include <vector>

#include "host/rasterizer.h"

namespace hyxel::host {

class Node;

enum class PolygonStyle { kShaded, kWire };

class PolygonPainter {
 public:
  PolygonPainter(RasterImage& image, const RasterCamera& camera);

  // Paints every polygon of `object` (its points in its own axes, placed by `world`) in
  // `color`: triangles (c == d) and quads, both sides lit. A polygon with a corner outside the
  // points or behind the camera is left out. Answers how many polygons were painted.
  std::size_t Paint(Node& object, const HxMatrix& world, Color color, PolygonStyle style);

 private:
  struct Corner {
    double x, y;     // image position
    double inverse;  // 1 / depth, which varies linearly across the image
  };
  void Fill(const Corner& a, const Corner& b, const Corner& c, Color color);

  RasterImage& image_;
  Projection projection_;
  std::vector<double> nearest_;  // per pixel, the largest 1 / depth painted so far
};

}  // namespace hyxel::host
