// The preview service of the interface table: bitmaps and rendering a document into one.

#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/preview_render.h"

namespace hyxel::host {

namespace {

// Either output may be null if the caller wants just the other one. A null bitmap reports 0 by 0
// instead of leaving the outputs unset.
void BitmapSize(const HxBitmap* bitmap, std::int32_t* width, std::int32_t* height) {
  const auto* b = reinterpret_cast<const Bitmap*>(bitmap);
  if (width) *width = b ? b->width : 0;
  if (height) *height = b ? b->height : 0;
}

void ClearBitmapCall(HxBitmap* bitmap, HxVector color) {
  try {
    if (bitmap) ClearBitmap(*reinterpret_cast<Bitmap*>(bitmap), color);
  } catch (...) {
  }
}

// Here 1 means failure, both without a current host and after an exception; otherwise the code of
// RenderToBitmap is passed on. The unnamed last argument is ignored.
std::int32_t RenderToBitmapCall(HxDocument* document, const HxContainer* settings, HxBitmap* bitmap,
                                std::int32_t flags, void*) {
  try {
    Host* host = Host::Current();
    if (host == nullptr) return 1;
    // Stands in for missing settings. It is const like the other branch below, so the conditional
    // picks between two references and copies no container.
    static const Container none;
    return RenderToBitmap(*host, reinterpret_cast<Document*>(document),
                          settings ? *reinterpret_cast<const Container*>(settings) : none,
                          reinterpret_cast<Bitmap*>(bitmap), flags);
  } catch (...) {
    return 1;
  }
}

const HxPreviewService kPreview = {
    sizeof(HxPreviewService), 1, BitmapSize, ClearBitmapCall, RenderToBitmapCall,
};

}  // namespace

const HxPreviewService& PreviewServiceTable() {
  return kPreview;
}

}  // namespace hyxel::host
