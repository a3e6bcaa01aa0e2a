#pragma once
// Rendering in the reference host: primitives generated as polygon objects, tag copies, the
// render start and end notifications, and a render pass that shades every render object once
// through its texture tag, material and colour shader.

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Container;
class Document;
class Host;
class Node;

// A sphere (HX_TYPE_SPHERE: radius 1110, segments 1111) or a disc (HX_TYPE_DISC: inner and
// outer radius 1160, 1161, rings 1162, segments 1163) as a polygon object (HX_TYPE_POLYGON)
// that the caller owns, centred on the origin; a disc lies in the XZ plane facing +Y. The
// object's container keeps the primitive's type in HX_PRIMITIVE_TYPE and its parameters. Null
// for other types. Segments are at least 3; missing parameters take the primitive's defaults.
inline constexpr std::int32_t HX_PRIMITIVE_TYPE = 1;
Node* MakePrimitive(Host& host, std::int32_t type, const Container& parameters);

// Sends the render notification (HX_MSG_RENDER_NOTIFICATION) to every object of the document.
void NotifyRender(Host& host, Document& document, bool start);

// What the renderer saw of one render object.
struct RenderSample {
  Node* object = nullptr;    // the geometry hit (the ray object's source)
  Node* instance = nullptr;  // the render instance that placed it, or null
  Node* material = nullptr;  // the material of the texture tag that applies, or null
  Node* shader = nullptr;    // that material's colour shader, or null
  HxVector point{0, 0, 0};   // where it was hit: the object's origin, world space
  HxVector color{0, 0, 0};   // the colour: the shader's output, else the material's colour
};

struct RenderSettings {
  std::int32_t width = 320;
  std::int32_t height = 240;
};

// Shades every render object of the document as it is now: polygon objects (also generated
// ones and children), and render instances with HX_INSTANCE_RENDER, which show the object they
// link to (and its children) at their own place. The texture tag that applies is the
// instance's own, else the nearest one on the object or above it. Shaders are prepared before
// the pass and released after it.
std::vector<RenderSample> RenderPass(Host& host, Document& document,
                                     const RenderSettings& settings = {});

// A whole render: the start notification, an evaluation, the render pass, the end notification.
std::vector<RenderSample> RenderDocument(Host& host, Document& document,
                                         const RenderSettings& settings = {});

}  // namespace hyxel::host
