#pragma once
// Pictures of a headless document for `hyxel preview` and `hyxel demo`: the document's
// draw pass rasterised from a camera that frames what was drawn (or a given one), with an
// optional legend of the colour gradient and the value range it spans.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/rasterizer.h"

namespace hyxel::tool {

struct PreviewView {
  std::int32_t width = 640;
  std::int32_t height = 480;
  std::optional<host::RasterCamera> camera;  // none: frame what was drawn
};

// What the legend shows: the gradient (white without one) from `min` to `max`.
struct PreviewLegend {
  std::vector<HxGradientKnot> gradient;
  double min = 0.0;
  double max = 0.0;
};

inline constexpr host::Color kPreviewBackground{0.16f, 0.17f, 0.19f};

// Runs the draw pass of the document into its view (cleared first) and rasterises it.
host::RasterImage PreviewDocument(host::Document& document, const PreviewView& view);

// Paints the legend along the bottom of the image: the gradient as a bar, the range's ends
// written below its two ends.
void DrawLegend(host::RasterImage& image, const PreviewLegend& legend);

// "%g" of a value, as the legend writes it.
std::string LegendNumber(double value);

}  // namespace hyxel::tool
