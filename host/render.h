#pragma once
// The host's one render pass. A pass collects the render objects of a document as it is now
// (polygon objects, generated caches, render instances), prepares the colour shaders and the
// materials, gives one sample per render object and material samples at chosen hits, and
// releases what it prepared when it goes. A render sends the start notification, evaluates the
// document at each of its (sub-frame) times and runs a pass there, then sends the end one.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Document;
class Host;
class Node;

// One rendered polygon object. Materials see it through HxRenderObject.
struct RenderObject {
  Node* link = nullptr;      // the document object it stands for (a generator for its cache)
  Node* geometry = nullptr;  // the polygon object rendered
  Node* instance = nullptr;  // the render instance that placed it, or null
  Node* material = nullptr;  // the material of the texture tag that applies, or null
  HxMatrix matrix{};         // where the geometry is rendered, world space
};

// The render as materials see it through HxMaterialRender.
struct MaterialRender {
  Document* document = nullptr;
  std::vector<RenderObject> objects;
};

// What the renderer saw of one render object.
struct RenderSample {
  Node* object = nullptr;    // the geometry hit (the ray object's source)
  Node* instance = nullptr;  // the render instance that placed it, or null
  Node* material = nullptr;  // the material that applies, or null
  Node* shader = nullptr;    // that material's colour shader, or null
  HxVector point{0, 0, 0};   // where it was hit: the geometry's origin, world space
  HxVector color{0, 0, 0};   // the shader's output, else the material's colour
  // The material's surface at the centre of the geometry's first polygon; empty without a
  // material or a polygon.
  std::optional<HxMaterialSample> surface;
};

struct RenderSettings {
  std::int32_t width = 320;
  std::int32_t height = 240;
};

// One hit to shade: polygon `polygon` of the render object that stands for `object` (placed by
// `instance`, or by none), at the interpolation weights of its corners a, b, c, d.
struct MaterialHit {
  Node* object = nullptr;
  std::int32_t polygon = 0;
  std::array<double, 4> weights{1.0, 0.0, 0.0, 0.0};
  Node* instance = nullptr;
};

class RenderPass {
 public:
  // Collects the render objects, prepares the colour shaders of their materials and every
  // plug-in material of the document.
  RenderPass(Host& host, Document& document, const RenderSettings& settings = {});
  ~RenderPass();  // releases the shaders and materials
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;

  HxMaterialRender* handle() { return reinterpret_cast<HxMaterialRender*>(&render_); }
  const MaterialRender& render() const { return render_; }

  // One sample per render object, in the order they were collected.
  std::vector<RenderSample> Samples();

  // Shades the hit with `operation` (HX_CALC_*) of the material that applies; nullopt when
  // the object is not rendered, the polygon or a corner does not exist or no material applies.
  // The sample starts zeroed apart from the hit, its world position and its polygon's normal.
  std::optional<HxMaterialSample> Shade(const MaterialHit& hit,
                                        std::int32_t operation = HX_CALC_SURFACE);

 private:
  std::optional<HxMaterialSample> Shade(RenderObject& object, std::int32_t polygon,
                                        const std::array<double, 4>& weights,
                                        std::int32_t operation);

  Document& document_;
  MaterialRender render_;
  std::vector<Node*> shaders_;    // prepared colour shaders
  std::vector<Node*> materials_;  // prepared plug-in materials
};

// Sends the render notification (HX_MSG_RENDER_NOTIFICATION) to every object of the document.
void NotifyRender(Host& host, Document& document, bool start);

struct RenderedTime {
  HxTime time{0, 1};
  std::vector<RenderSample> samples;
};

// A whole render: the start notification; at each time (only the document's own when none is
// given) the document set to it, evaluated and rendered by its own pass; the end notification.
// A render with motion blur gives the sub-frame times of its samples.
std::vector<RenderedTime> RenderDocument(Host& host, Document& document,
                                         std::span<const HxTime> times = {},
                                         const RenderSettings& settings = {});

}  // namespace hyxel::host
