#pragma once
// Materials in a render: the render's objects as materials see them (the document object each
// stands for and the polygon object rendered), the calculations of host materials and the
// calls into plug-in materials, and a pass that prepares every material of a document, shades
// chosen hits on polygons with the material that applies there, and releases them again.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Document;
class Host;
class Node;

struct RenderObject {
  Node* link = nullptr;      // the document object (a generator for what it generated)
  Node* geometry = nullptr;  // the polygon object rendered
};

struct MaterialRender {
  Document* document = nullptr;
  std::vector<RenderObject> objects;
};

// Every rendered polygon object of the document, depth first: polygon objects of the tree,
// and the polygon object each generator holds as its cache.
MaterialRender CollectRenderObjects(Document& document);

// A material's calculations: plug-in materials through their class record, host materials
// (HX_TYPE_MATERIAL) from their parameters: the surface gives colour, transparency and
// reflection, the alpha HX_MATERIAL_ALPHA (default 1); displacement and normals are left.
void InitMaterialCalculation(Node* material, HxMaterialSample* sample, std::int32_t kind);
void CalculateMaterial(Node* material, std::int32_t operation, HxMaterialSample* sample);
std::int32_t MaterialRenderInfo(Node* material);

// One hit to shade: polygon `polygon` of the object, at the interpolation weights of its
// corners a, b, c, d.
struct MaterialHit {
  Node* object = nullptr;
  std::int32_t polygon = 0;
  std::array<double, 4> weights{1.0, 0.0, 0.0, 0.0};
};

class MaterialRenderPass {
 public:
  // Collects the render objects and prepares every material of the document.
  MaterialRenderPass(Host& host, Document& document);
  ~MaterialRenderPass();  // releases the materials
  MaterialRenderPass(const MaterialRenderPass&) = delete;
  MaterialRenderPass& operator=(const MaterialRenderPass&) = delete;

  HxMaterialRender* handle() { return reinterpret_cast<HxMaterialRender*>(&render_); }
  const MaterialRender& render() const { return render_; }

  // The material of the object's last texture tag, or null.
  static Node* MaterialOf(Node* object);
  // Shades the hit with `operation` (HX_CALC_*) of the material that applies; nullopt when
  // the object is not rendered, the polygon does not exist or no material applies. The
  // sample starts zeroed apart from the hit, its position and its polygon's normal.
  std::optional<HxMaterialSample> Shade(const MaterialHit& hit,
                                        std::int32_t operation = HX_CALC_SURFACE);

 private:
  MaterialRender render_;
  std::vector<Node*> prepared_;
};

}  // namespace hyxel::host
