/*
 * Fills a whole bitmap with one colour taken from a render pass over the document. RenderToBitmap
 * looks for the first sample that has a surface, clears the bitmap to its colour, then overwrites
 * a single process-wide record that LastBitmapRender exposes.
 */
#include "host/preview_render.h"

#include <algorithm>
#include <cmath>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/host.h"
#include "host/node.h"
#include "host/render.h"

namespace hyxel::host {

namespace {

BitmapRenderRecord& Record() {
  // One shared instance: a reference handed out earlier shows the values of the next render.
  static BitmapRenderRecord record;
  return record;
}

std::uint8_t Byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

void ClearBitmap(Bitmap& bitmap, const HxVector& color) {
  // Negative sizes count as zero, leaving an empty buffer.
  const std::size_t pixels = static_cast<std::size_t>(std::max(bitmap.width, 0)) *
                             static_cast<std::size_t>(std::max(bitmap.height, 0));
  bitmap.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    bitmap.rgba[4 * i] = Byte(color.x);
    bitmap.rgba[4 * i + 1] = Byte(color.y);
    bitmap.rgba[4 * i + 2] = Byte(color.z);
    bitmap.rgba[4 * i + 3] = 255;
  }
}

const BitmapRenderRecord& LastBitmapRender() {
  return Record();
}

std::int32_t RenderToBitmap(Host& host, Document* document, const Container& settings,
                            Bitmap* bitmap, std::int32_t flags) {
  // Returns before the record is touched, so it still describes the previous successful render.
  if (document == nullptr || bitmap == nullptr) return 1;
  HxVector color{0, 0, 0};
  {
    RenderPass pass(host, *document);
    // Samples without a surface are passed over; if none has one, the colour stays black.
    for (const RenderSample& sample : pass.Samples()) {
      if (sample.surface) {
        color = sample.surface->color;
        break;
      }
    }
  }
  ClearBitmap(*bitmap, color);
  BitmapRenderRecord& record = Record();
  record.document = document;
  record.settings = settings;
  record.flags = flags;
  record.color = color;
  return 0;
}

}  // namespace hyxel::host
