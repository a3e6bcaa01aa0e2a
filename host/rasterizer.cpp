/*
 * Turns recorded draw calls into pixels and pixels into a PNG file. FramingCamera measures the
 * recording and places a camera, Projection turns that camera into axes and a focal length, and
 * Rasterize projects each call's geometry and draws it into a RasterImage in recorded order,
 * without a depth test, so later calls cover earlier ones. Both passes over the recording apply
 * its drawing matrix to each call, which keeps the framing in step with what is drawn. WritePng
 * takes any finished image.
 */
#include "host/rasterizer.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

#include "utilities/atomic_file.h"

namespace hyxel::host {

namespace {

std::uint8_t Byte(float c) {
  if (!(c > 0.0f)) return 0;  // NaN too
  return static_cast<std::uint8_t>(std::lround(std::min(c, 1.0f) * 255.0f));
}

double Dot(const HxVector& a, const HxVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

HxVector Cross(const HxVector& a, const HxVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

HxVector Normalized(const HxVector& v) {
  const double length = std::sqrt(Dot(v, v));
  // A zero vector has no direction and becomes +Z, so a camera placed on its own target still gets
  // a usable view axis.
  return length > 0.0 ? Scale(v, 1.0 / length) : HxVector{0, 0, 1};
}

void Grow(HxVector& lo, HxVector& hi, const HxVector& p) {
  // One infinite or NaN coordinate would spoil the whole box, so such a point is left out of it.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

// v1 and v2 carry the radius as their lengths, so unequal ones give an ellipse; `a` is in radians.
HxVector CirclePoint(const Matrix& m, double a) {
  return Add(m.off, Add(Scale(m.v1, std::cos(a)), Scale(m.v2, std::sin(a))));
}

constexpr int kCircleSegments = 48;

}  // namespace

Projection::Projection(const RasterCamera& camera, std::int32_t width, std::int32_t height)
    : position_(camera.position), cx_(width / 2.0), cy_(height / 2.0) {
  forward_ = Normalized(Add(camera.target, Scale(camera.position, -1.0)));
  HxVector up{0, 1, 0};
  // Looking almost straight up or down makes +Y nearly parallel to the view, and the cross product
  // below would vanish; +Z takes its place.
  if (std::abs(Dot(up, forward_)) > 0.999) up = {0, 0, 1};
  // The order of the factors matters: up +Y and forward +Z give right +X, and swapping them would
  // mirror the image.
  right_ = Normalized(Cross(up, forward_));
  up_ = Cross(forward_, right_);
  // Keeps the half angle above zero and below a quarter turn, where the tangent is positive and
  // finite.
  const double fov = std::clamp(camera.fieldOfView, 0.01, 3.0);
  // A point at half the field of view lands exactly on the left or right edge. For a width of 800
  // and an angle of 0.9 this is 400 / tan(0.45), about 828 pixels.
  focal_ = cx_ / std::tan(fov / 2.0);
}

bool Projection::Project(const HxVector& p, double& x, double& y) const {
  double depth = 0.0;
  return Project(p, x, y, depth);
}

bool Projection::Project(const HxVector& p, double& x, double& y, double& depth) const {
  const HxVector d = Add(p, Scale(position_, -1.0));
  depth = Dot(d, forward_);
  // Also refuses a NaN depth, and keeps the divisions below away from zero. `depth` is already set
  // by then, but `x` and `y` are not.
  if (!(depth > 1e-6)) return false;
  x = cx_ + Dot(d, right_) / depth * focal_;
  // Subtracted because image rows count downwards while up_ points upwards. With a focal length of
  // 828, a point 10 units up at depth 100 lands 82.8 pixels above the centre.
  y = cy_ - Dot(d, up_) / depth * focal_;
  return std::isfinite(x) && std::isfinite(y);
}

// Negative sizes become zero here, so later code should read the image's own width and height
// rather than the values asked for.
RasterImage::RasterImage(std::int32_t w, std::int32_t h, Color background)
    : width(std::max(0, w)), height(std::max(0, h)) {
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = Byte(background.r);
    rgb[i + 1] = Byte(background.g);
    rgb[i + 2] = Byte(background.b);
  }
}

Color RasterImage::At(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  return {rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f};
}

void RasterImage::Set(std::int32_t x, std::int32_t y, Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  rgb[i] = Byte(color.r);
  rgb[i + 1] = Byte(color.g);
  rgb[i + 2] = Byte(color.b);
}

void RasterImage::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           Color color) {
  // The ranges are cut to the image before looping, so a rectangle partly outside costs only its
  // visible pixels.
  for (std::int32_t j = std::max(0, y); j < std::min(height, y + h); ++j) {
    for (std::int32_t i = std::max(0, x); i < std::min(width, x + w); ++i) Set(i, j, color);
  }
}

void RasterImage::Line(double x0, double y0, double x1, double y1, Color color) {
  // Lines far outside the image are cut to a sane number of steps.
  const double limit = 4.0 * std::max(width, height) + 16.0;
  // For an 800 x 600 image the limit is 3216, so a line takes at most 6432 steps however far away
  // its ends project.
  const auto inside = [&](double v) { return std::clamp(v, -limit, limit); };
  x0 = inside(x0), y0 = inside(y0), x1 = inside(x1), y1 = inside(y1);
  // One step per pixel along the longer axis leaves no gaps: from (0, 0) to (4, 2) there are 4
  // steps and 5 pixels.
  const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0))));
  for (int s = 0; s <= steps; ++s) {
    // A line whose ends coincide has no steps and sets a single pixel.
    const double t = steps == 0 ? 0.0 : static_cast<double>(s) / steps;
    Set(static_cast<std::int32_t>(std::lround(x0 + (x1 - x0) * t)),
        static_cast<std::int32_t>(std::lround(y0 + (y1 - y0) * t)), color);
  }
}

RasterCamera FramingCamera(const HxVector& lo, const HxVector& hi, double aspect) {
  RasterCamera camera;
  // A box that nothing has grown still has lo at +infinity and hi at -infinity, and ends here.
  if (!(lo.x <= hi.x)) return camera;
  const HxVector center{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  // Half the box's diagonal, so the sphere encloses all corners. The minimum keeps a box of a
  // single point from putting the camera on its target.
  const double radius =
      std::max(1e-3, std::sqrt(Dot(Add(hi, Scale(lo, -1.0)), Add(hi, Scale(lo, -1.0)))) / 2);
  // Far enough that a sphere around everything fits the narrower side of the image.
  const double half = camera.fieldOfView / 2.0;
  // The field of view is horizontal, so in a wide image the vertical half angle is the smaller: at
  // aspect 2 and 0.45 it is atan(tan(0.45) / 2), about 0.237.
  const double narrow = aspect >= 1.0 ? std::atan(std::tan(half) / aspect) : half;
  // Sine rather than tangent, because the edge of the view must touch the sphere's side, not a
  // flat disc at its centre. Radius 100 with a half angle of 0.237 gives about 426, or 468 with
  // the tenth added as margin.
  const double distance = radius / std::sin(narrow) * 1.1;
  const HxVector direction = Normalized({0.0, 0.35, -1.0});
  camera.target = center;
  camera.position = Add(center, Scale(direction, distance));
  return camera;
}

RasterCamera FramingCamera(const DrawRecording& recording, double aspect) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Starts inside out, so the first finite point sets both corners.
  HxVector lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (const DrawCall& call : recording.calls) {
    const Matrix m = recording.DrawingMatrix(call);
    switch (call.kind) {
      case DrawKind::kPoints:
        for (std::int32_t i = call.first; i < call.first + call.count; ++i) {
          Grow(lo, hi, Transform(m, recording.points[static_cast<std::size_t>(i)].position));
        }
        break;
      case DrawKind::kCircle:
        // Measures the circle at four quarter points, segments 0, 12, 24 and 36.
        for (int s = 0; s < kCircleSegments; s += kCircleSegments / 4) {
          Grow(
              lo, hi,
              Transform(m, CirclePoint(call.matrix, 2.0 * std::numbers::pi * s / kCircleSegments)));
        }
        break;
      case DrawKind::kLine:
        Grow(lo, hi, Transform(m, call.a));
        Grow(lo, hi, Transform(m, call.b));
        break;
      default:
        break;
    }
  }
  return FramingCamera(lo, hi, aspect);
}

RasterImage Rasterize(const DrawRecording& recording, const RasterCamera& camera,
                      std::int32_t width, std::int32_t height, Color background) {
  RasterImage image(width, height, background);
  // Takes the sizes from the image, where negative ones are already zero.
  const Projection projection(camera, image.width, image.height);
  for (const DrawCall& call : recording.calls) {
    const Matrix m = recording.DrawingMatrix(call);
    double x0, y0, x1, y1;
    switch (call.kind) {
      case DrawKind::kPoints:
        for (std::int32_t i = call.first; i < call.first + call.count; ++i) {
          const DrawnPoint& point = recording.points[static_cast<std::size_t>(i)];
          if (!projection.Project(Transform(m, point.position), x0, y0)) continue;
          // Starting one pixel before the rounded position centres the square: 10.4 covers columns
          // 9 to 11.
          image.FillRect(static_cast<std::int32_t>(std::lround(x0)) - 1,
                         static_cast<std::int32_t>(std::lround(y0)) - 1, 3, 3, point.color);
        }
        break;
      case DrawKind::kCircle:
        for (int s = 0; s < kCircleSegments; ++s) {
          const double a0 = 2.0 * std::numbers::pi * s / kCircleSegments;
          const double a1 = 2.0 * std::numbers::pi * (s + 1) / kCircleSegments;
          // Each segment needs both ends in front of the camera, so a circle partly behind it
          // keeps its remaining segments.
          if (projection.Project(Transform(m, CirclePoint(call.matrix, a0)), x0, y0) &&
              projection.Project(Transform(m, CirclePoint(call.matrix, a1)), x1, y1)) {
            image.Line(x0, y0, x1, y1, call.color);
          }
        }
        break;
      case DrawKind::kLine:
        // With either end refused the whole line is dropped; it is not cut at the camera.
        if (projection.Project(Transform(m, call.a), x0, y0) &&
            projection.Project(Transform(m, call.b), x1, y1)) {
          image.Line(x0, y0, x1, y1, call.color);
        }
        break;
      default:
        break;
    }
  }
  return image;
}

bool WritePng(const RasterImage& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = path + ": the image is empty";
    return false;
  }
  std::string reason;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, reason);
  if (!file) {
    error = path + ": " + reason;
    return false;
  }
  png_image png;
  // libpng's simplified interface expects a zeroed structure with its version set before use.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // The first 0 writes the bytes as they are, without conversion to 8 bits; the second is the row
  // stride, where 0 means tightly packed rows, as `rgb` stores them.
  const int written = png_image_write_to_stdio(&png, file->file(), 0, image.rgb.data(), 0, nullptr);
  if (written == 0) {
    // The message lives inside `png`, so it is copied before the structure is released.
    error = path + ": " + (png.message[0] != '\0' ? png.message : "the image did not write");
    png_image_free(&png);
    file->Abandon();
    return false;
  }
  png_image_free(&png);
  // The write counts as successful only once the commit succeeds too.
  if (!file->Commit(reason)) {
    error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace hyxel::host
