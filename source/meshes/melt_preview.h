#pragma once
// The melt material's preview: the scene it is shown in (a cube, a light and the camera),
// a copy of the material on the cube, and rendering the preview into its bitmap.

#include "plugin/host_interface.h"
#include "plugin/host_node.h"

namespace hyxel {

// The cube "cube" of 200 units, the light "Light" and the camera's place.
bool BuildMeltPreviewScene(const HxPreviewSceneMessage& message);
// A copy of `material` in the preview document on a new texture tag of "cube"; without a cube
// the copy stays unused. Marks the request handled.
bool AttachMeltPreview(const HostNode& material, HxPreviewAttachMessage& message);
// Renders once: the preview document's render settings sized to the bitmap, the bitmap
// cleared to black, the document evaluated and rendered into it.
bool RenderMeltPreview(HxPreviewRenderMessage& message);

}  // namespace hyxel
