#pragma once
// Rendering a document into a bitmap, as material previews ask: the reference host shades one
// hit on every rendered object with the material that applies there and fills the bitmap with
// the first object's colour (a flat preview), and records how it was asked to render.

#include <cstdint>

#include "host/container.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

struct Bitmap;
class Document;
class Host;

void ClearBitmap(Bitmap& bitmap, const HxVector& color);

// What the last render into a bitmap was given.
struct BitmapRenderRecord {
  const Document* document = nullptr;
  Container settings;
  std::int32_t flags = 0;
  HxVector color{0, 0, 0};  // the colour the bitmap was filled with
};
const BitmapRenderRecord& LastBitmapRender();

// 0 when rendered; 1 without a document or bitmap.
std::int32_t RenderToBitmap(Host& host, Document* document, const Container& settings,
                            Bitmap* bitmap, std::int32_t flags);

}  // namespace hyxel::host
