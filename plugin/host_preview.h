#pragma once
// Rendering a document into a bitmap, for material previews. A host without the preview
// service answers a zero size and renders nothing (answering 1).

#include <cstdint>

#include "plugin/host_container.h"
#include "plugin/host_interface.h"
#include "plugin/host_node.h"

namespace hyxel {

void GetBitmapSize(const HxBitmap* bitmap, std::int32_t& width, std::int32_t& height);
void ClearBitmap(HxBitmap* bitmap, const HostVector& color);
std::int32_t RenderToBitmap(const HostDocument& document, const HostContainer& settings,
                            HxBitmap* bitmap, std::int32_t flags, void* thread);

}  // namespace hyxel
