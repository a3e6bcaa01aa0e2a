#pragma once
// Paints what a view recorded into an RGB image through a pinhole camera, and writes images
// as PNG files: how the reference host shows a viewport without a screen.

#include <cstdint>
#include <string>
#include <vector>

#include "host/view.h"

namespace hyxel::host {

struct RasterImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // row by row from the top, three bytes per pixel

  RasterImage(std::int32_t w, std::int32_t h, Color background);
  Color At(std::int32_t x, std::int32_t y) const;         // 0..1; black outside the image
  void Set(std::int32_t x, std::int32_t y, Color color);  // clamped to 0..1; ignored outside
  void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Color color);
  // A line of pixels between two image positions.
  void Line(double x0, double y0, double x1, double y1, Color color);
};

// A camera at `position` looking at `target`, with +Y up on the image; `fieldOfView` is the
// horizontal angle in radians.
struct RasterCamera {
  HxVector position{0, 0, -1000};
  HxVector target{0, 0, 0};
  double fieldOfView = 0.9;
};

// World positions to image positions through a camera.
class Projection {
 public:
  Projection(const RasterCamera& camera, std::int32_t width, std::int32_t height);
  // False behind the camera; `depth` is the distance along the camera's view direction.
  bool Project(const HxVector& p, double& x, double& y) const;
  bool Project(const HxVector& p, double& x, double& y, double& depth) const;
  const HxVector& position() const { return position_; }

 private:
  HxVector position_, forward_, right_, up_;
  double cx_, cy_, focal_;
};

// A camera in front of the box from `lo` to `hi` (looking down +Z, a little from above) at a
// distance that fits it into the image; the default camera for an empty box (lo above hi).
RasterCamera FramingCamera(const HxVector& lo, const HxVector& hi, double aspect);

// A camera in front of everything recorded (looking down +Z, a little from above) at a
// distance that fits it into the image; the default camera for an empty recording.
RasterCamera FramingCamera(const DrawRecording& recording, double aspect);

// Points as 3 x 3 squares, circles as 48 segments, lines as lines, each in its colour (the
// pen colour in effect, or the point's own), over `background`. Geometry behind the camera
// is left out.
RasterImage Rasterize(const DrawRecording& recording, const RasterCamera& camera,
                      std::int32_t width, std::int32_t height, Color background);

// Writes the image as an 8-bit RGB PNG through a temporary file beside `path`; false with
// `error` naming the file and the reason.
bool WritePng(const RasterImage& image, const std::string& path, std::string& error);

}  // namespace hyxel::host
