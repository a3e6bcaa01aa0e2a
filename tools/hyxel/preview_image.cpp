/*
 * Rasterises what a document's draw pass recorded and paints a colour legend onto the finished
 * image. The legend is laid out upwards from the bottom edge, with its numbers set in a small
 * built-in bitmap font, so no font file is needed. DrawLegend changes the image it is given and
 * therefore runs after PreviewDocument.
 */
#include "tools/hyxel/preview_image.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/drawing.h"
#include "host/gradient.h"
#include "host/view.h"

namespace hyxel::tool {

namespace {

// A 3 x 5 pixel font for the characters numbers are written with; each row is three bits,
// the high bit on the left.
struct Glyph {
  char c;
  std::array<std::uint8_t, 5> rows;
};

// Covers what "%g" writes for finite numbers, such as "-1.5e+06". In the first row of '4', 5 is
// binary 101: left and right pixels on, middle off.
constexpr std::array<Glyph, 15> kGlyphs = {{
    {'0', {7, 5, 5, 5, 7}},
    {'1', {2, 6, 2, 2, 7}},
    {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}},
    {'5', {7, 4, 7, 1, 7}},
    {'6', {7, 4, 7, 5, 7}},
    {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}},
    {'9', {7, 5, 7, 1, 7}},
    {'.', {0, 0, 0, 0, 2}},
    {'-', {0, 0, 7, 0, 0}},
    {'+', {0, 2, 7, 2, 0}},
    {'e', {0, 7, 7, 4, 7}},
    {' ', {0, 0, 0, 0, 0}},
}};

constexpr std::int32_t kScale = 2;  // font pixels per glyph pixel

std::int32_t TextWidth(const std::string& text) {
  // A character takes 4 columns, 3 for the glyph and 1 for the gap, so "10" is 2 * 4 * 2 = 16
  // pixels wide, including the gap after the last digit.
  return static_cast<std::int32_t>(text.size()) * 4 * kScale;
}

void DrawText(host::RasterImage& image, std::int32_t x, std::int32_t y, const std::string& text,
              host::Color color) {
  for (char c : text) {
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.c != c) continue;
      for (std::int32_t row = 0; row < 5; ++row) {
        for (std::int32_t column = 0; column < 3; ++column) {
          // 4 >> column tests the bits from the left: 4, 2, then 1.
          if (glyph.rows[static_cast<std::size_t>(row)] & (4 >> column)) {
            image.FillRect(x + column * kScale, y + row * kScale, kScale, kScale, color);
          }
        }
      }
    }
    // Outside the glyph search, so a character without a glyph leaves a blank cell and the text
    // still matches TextWidth.
    x += 4 * kScale;
  }
}

}  // namespace

host::RasterImage PreviewDocument(host::Document& document, const PreviewView& view) {
  host::View& drawn = document.view();
  // The framing camera and the rasteriser both work from the recording, so what an earlier frame
  // left there has to go first.
  drawn.ClearRecording();
  host::DrawDocument(document, drawn, HX_DRAW_PASS_OBJECT);
  // A height of 0 would divide by zero; a square aspect is used instead.
  const double aspect = view.height > 0 ? static_cast<double>(view.width) / view.height : 1.0;
  const host::RasterCamera camera =
      view.camera ? *view.camera : host::FramingCamera(drawn.recording(), aspect);
  return host::Rasterize(drawn.recording(), camera, view.width, view.height, kPreviewBackground);
}

std::string LegendNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void DrawLegend(host::RasterImage& image, const PreviewLegend& legend) {
  constexpr std::int32_t kMargin = 12, kBarHeight = 10, kTextHeight = 5 * kScale;
  const std::int32_t barWidth = std::min(image.width - 2 * kMargin, 256);
  // Margin, text, a 4 pixel gap and the bar are taken off the height: for 480 that is 480 - 12 -
  // 10 - 4 - 10 = 444.
  const std::int32_t barTop = image.height - kMargin - kTextHeight - 4 - kBarHeight;
  // An image too small for the legend, up to 24 pixels wide or under 36 high, is left without one.
  if (barWidth <= 0 || barTop < 0) return;
  const host::Gradient gradient(legend.gradient);
  for (std::int32_t i = 0; i < barWidth; ++i) {
    // Dividing by barWidth - 1 makes the last column reach exactly 1, the gradient's end.
    const double t = barWidth > 1 ? static_cast<double>(i) / (barWidth - 1) : 0.0;
    const HxVector c = legend.gradient.empty() ? HxVector{1, 1, 1} : gradient.Evaluate(t);
    image.FillRect(kMargin + i, barTop, 1, kBarHeight,
                   {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)});
  }
  const host::Color text{0.9f, 0.9f, 0.9f};
  const std::int32_t textTop = barTop + kBarHeight + 4;
  DrawText(image, kMargin, textTop, LegendNumber(legend.min), text);
  const std::string high = LegendNumber(legend.max);
  // Adding kScale drops the gap after the last digit, so the number ends flush with the bar.
  DrawText(image, kMargin + barWidth - TextWidth(high) + kScale, textTop, high, text);
}

}  // namespace hyxel::tool
