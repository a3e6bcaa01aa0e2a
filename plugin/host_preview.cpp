/*
 * Measures, clears and renders into a bitmap by forwarding to the host's preview table, fetched on
 * each call. The bitmap is passed through as a plain pointer, and each call checks it for null
 * along with the table.
 */
#include "plugin/host_preview.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxPreviewService* Preview() {
  const HxHostInterface* api = HostApi();
  if (api == nullptr || !HX_RECORD_HOLDS(api, HxHostInterface, preview)) return nullptr;
  return api->preview;
}

}  // namespace

void GetBitmapSize(const HxBitmap* bitmap, std::int32_t& width, std::int32_t& height) {
  // Set first, so the caller reads 0 x 0 rather than old values when there is no service or
  // bitmap.
  width = height = 0;
  if (const HxPreviewService* service = Preview(); service && bitmap) {
    service->bitmap_size(bitmap, &width, &height);
  }
}

void ClearBitmap(HxBitmap* bitmap, const HostVector& color) {
  if (const HxPreviewService* service = Preview(); service && bitmap) {
    service->clear_bitmap(bitmap, color);
  }
}

std::int32_t RenderToBitmap(const HostDocument& document, const HostContainer& settings,
                            HxBitmap* bitmap, std::int32_t flags, void* thread) {
  const HxPreviewService* service = Preview();
  // 1 is answered here before the host is asked; past this point the result is the host's own
  // code.
  if (service == nullptr || !document || bitmap == nullptr) return 1;
  return service->render_to_bitmap(document.handle(), settings.handle(), bitmap, flags, thread);
}

}  // namespace hyxel
