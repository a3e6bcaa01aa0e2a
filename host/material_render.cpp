/*
 * Shades chosen polygon hits with the materials of a document. A MaterialRenderPass first collects
 * the polygon objects to render, then offers that list to each plug-in material's init hook and
 * remembers those that accepted. Shade finds the hit object in the list, picks its material,
 * builds a sample from the geometry and runs the init and calculate steps on it; the destructor
 * releases the remembered materials. The list must stay unchanged during the pass, because samples
 * point into it.
 */
#include "host/material_render.h"

#include <cmath>

#include "host/document.h"
#include "host/host.h"
#include "host/math.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

const HxNodeClass* PluginClass(Node* material) {
  if (material == nullptr || material->instance() == nullptr || material->plugin() == nullptr) {
    return nullptr;
  }
  return material->plugin()->nodeClass;
}

// Sums all four corners with their weights, which are used as given and not normalised: {0.5, 0.5,
// 0, 0} yields the midpoint of a and b. The corner indices are not checked here, so the caller
// must have done that.
HxVector Weighted(const std::vector<HxVector>& points, const HxPolygon& polygon,
                  const std::array<double, 4>& w) {
  const std::int32_t corners[4] = {polygon.a, polygon.b, polygon.c, polygon.d};
  HxVector p{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const HxVector& q = points[static_cast<std::size_t>(corners[k])];
    p.x += q.x * w[static_cast<std::size_t>(k)];
    p.y += q.y * w[static_cast<std::size_t>(k)];
    p.z += q.z * w[static_cast<std::size_t>(k)];
  }
  return p;
}

// The cross product of the edges a-b and a-c, scaled to length 1. For a (0,0,0), b (1,0,0) and c
// (0,1,0) it is (0,0,1); swapping b and c flips it. Corners on one line give a zero vector, as the
// length test avoids dividing by zero.
HxVector FaceNormal(const HxVector& a, const HxVector& b, const HxVector& c) {
  const HxVector u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  HxVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0.0) n = {n.x / length, n.y / length, n.z / length};
  return n;
}

}  // namespace

MaterialRender CollectRenderObjects(Document& document) {
  MaterialRender render;
  render.document = &document;
  for (Node* op : document.Objects()) {
    if (op->type() == HX_TYPE_POLYGON) render.objects.push_back({op, op});
    // A generator's cache is listed under the generator itself, so a hit names the document object
    // while the points come from the cache. A polygon object that also holds a polygon cache gets
    // two entries, its own first.
    if (Node* cache = op->cache(); cache != nullptr && cache->type() == HX_TYPE_POLYGON) {
      render.objects.push_back({op, cache});
    }
  }
  return render;
}

void InitMaterialCalculation(Node* material, HxMaterialSample* sample, std::int32_t kind) {
  const HxNodeClass* cls = PluginClass(material);
  if (cls != nullptr && cls->init_calculation != nullptr && sample != nullptr) {
    cls->init_calculation(material->instance(), reinterpret_cast<HxNode*>(material), sample, kind);
  }
}

void CalculateMaterial(Node* material, std::int32_t operation, HxMaterialSample* sample) {
  if (material == nullptr || sample == nullptr) return;
  if (const HxNodeClass* cls = PluginClass(material)) {
    if (cls->calculate != nullptr) {
      cls->calculate(material->instance(), reinterpret_cast<HxNode*>(material), operation, sample);
    }
    // Having a plug-in class rules out the host parameters below, whether or not the calculate
    // hook exists.
    return;
  }
  if (material->type() != HX_TYPE_MATERIAL) return;
  const Container& data = material->data();
  const HxVector none{0, 0, 0};
  switch (operation) {
    case HX_CALC_SURFACE:
      sample->color = data.GetVector(HX_MATERIAL_COLOR, none);
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      sample->reflection = data.GetVector(HX_MATERIAL_REFLECTION, none);
      break;
    case HX_CALC_TRANSPARENCY:
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      break;
    case HX_CALC_ALPHA:
      sample->alpha = data.GetReal(HX_MATERIAL_ALPHA, 1.0);
      break;
    case HX_CALC_VOLUMETRIC:
      sample->color = data.GetVector(HX_MATERIAL_COLOR, none);
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      break;
    default:
      break;  // displacement and normals stay as they are
  }
}

std::int32_t MaterialRenderInfo(Node* material) {
  if (material == nullptr) return 0;
  if (const HxNodeClass* cls = PluginClass(material)) {
    return cls->get_render_info != nullptr
               ? cls->get_render_info(material->instance(), reinterpret_cast<HxNode*>(material))
               : 0;
  }
  return material->data().GetInt32(HX_MATERIAL_RENDER_INFO, 0);
}

// The member initialiser collects the objects before the body runs, so the init hooks already see
// the complete list through handle().
MaterialRenderPass::MaterialRenderPass(Host&, Document& document)
    : render_(CollectRenderObjects(document)) {
  for (Node* material : document.Materials()) {
    const HxNodeClass* cls = PluginClass(material);
    if (cls == nullptr || cls->init_material_render == nullptr) continue;
    // Zero means success. A material that returns anything else is left out of prepared_ and gets
    // no release call.
    if (cls->init_material_render(material->instance(), reinterpret_cast<HxNode*>(material),
                                  handle()) == 0) {
      prepared_.push_back(material);
    }
  }
}

MaterialRenderPass::~MaterialRenderPass() {
  // Walks only the materials whose init hook succeeded, in the order they were prepared. They must
  // still exist when the pass ends, as prepared_ holds plain pointers.
  for (Node* material : prepared_) {
    const HxNodeClass* cls = PluginClass(material);
    if (cls != nullptr && cls->free_material_render != nullptr) {
      cls->free_material_render(material->instance(), reinterpret_cast<HxNode*>(material));
    }
  }
}

// Later tags override earlier ones: with texture tags for A and then B the result is B. The last
// tag counts even when its link gives null, so there is no fallback to A. The object itself must
// not be null.
Node* MaterialRenderPass::MaterialOf(Node* object) {
  Node* material = nullptr;
  for (Node* tag : object->Tags()) {
    if (tag->type() == HX_TYPE_TAG_TEXTURE) material = tag->data().GetLink(HX_TEXTURE_TAG_MATERIAL);
  }
  return material;
}

std::optional<HxMaterialSample> MaterialRenderPass::Shade(const MaterialHit& hit,
                                                          std::int32_t operation) {
  // Taken by reference because the sample stores the address of this list entry. The first entry
  // with a matching link decides the result, and later ones are not tried.
  for (RenderObject& object : render_.objects) {
    if (object.link != hit.object) continue;
    Node* geometry = object.geometry;
    if (hit.polygon < 0 || static_cast<std::size_t>(hit.polygon) >= geometry->polygons().size()) {
      return std::nullopt;
    }
    Node* material = MaterialOf(object.link);
    if (material == nullptr) return std::nullopt;
    const HxPolygon polygon = geometry->polygons()[static_cast<std::size_t>(hit.polygon)];
    const std::vector<HxVector>& points = geometry->points();
    // Checks all four corners before Weighted and FaceNormal index the points with them.
    for (const std::int32_t corner : {polygon.a, polygon.b, polygon.c, polygon.d}) {
      if (corner < 0 || static_cast<std::size_t>(corner) >= points.size()) return std::nullopt;
    }
    // Zeroed first, so a field that neither the hit nor the calculation sets reads as 0; alpha,
    // for one, stays 0 after a surface calculation of a host material.
    HxMaterialSample sample{};
    sample.size = sizeof sample;
    // The returned sample keeps this pointer, which is valid only as long as the pass and its
    // list.
    sample.render_object = reinterpret_cast<HxRenderObject*>(&object);
    sample.polygon = hit.polygon;
    sample.corners[0] = polygon.a;
    sample.corners[1] = polygon.b;
    sample.corners[2] = polygon.c;
    sample.corners[3] = polygon.d;
    for (std::size_t k = 0; k < 4; ++k) sample.weights[k] = hit.weights[k];
    const HxMatrix global = geometry->GlobalMatrix();
    // Weights are applied in the object's own coordinates, then the blended point is taken to
    // global space in one step.
    sample.position = Transform(global, Weighted(points, polygon, hit.weights));
    sample.normal = FaceNormal(points[static_cast<std::size_t>(polygon.a)],
                               points[static_cast<std::size_t>(polygon.b)],
                               points[static_cast<std::size_t>(polygon.c)]);
    // Init runs before calculate on the same sample, with the operation passed as its kind.
    InitMaterialCalculation(material, &sample, operation);
    CalculateMaterial(material, operation, &sample);
    return sample;
  }
  return std::nullopt;
}

}  // namespace hyxel::host
