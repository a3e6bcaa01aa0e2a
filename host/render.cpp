/*
 * Turns a document into render samples. RenderDocument sets and evaluates the document at each
 * time, then builds a RenderPass, whose constructor lets Collector flatten the objects into one
 * list and afterwards prepares shaders and materials. Samples and the public Shade both end in the
 * private Shade, which fills a sample for one polygon and hands it to the material's calculation.
 * The object list must not change after the constructor has filled it, because samples carry
 * pointers to its elements.
 */
#include "host/render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/class_slots.h"
#include "host/container.h"
#include "host/document.h"
#include "host/host.h"
#include "host/material_calculation.h"
#include "host/math.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

// Accepts null, so Samples can ask for the class of a colour shader that may be missing.
const HxNodeClass* ClassOf(const Node* node) {
  return node != nullptr && node->instance() != nullptr ? node->plugin()->nodeClass : nullptr;
}

// The last texture tag with a linked material wins: for tags linked to A, to B and to nothing, in
// that order, the answer is B.
Node* MaterialOfTags(Node* node) {
  Node* found = nullptr;
  for (Node* tag : node->Tags()) {
    if (tag->type() != HX_TYPE_TAG_TEXTURE) continue;
    if (Node* material = tag->data().GetLink(HX_TEXTURE_TAG_MATERIAL)) found = material;
  }
  return found;
}

Node* NearestMaterial(Node* node) {
  for (Node* n = node; n != nullptr; n = n->up()) {
    if (Node* material = MaterialOfTags(n)) return material;
  }
  return nullptr;
}

// The material of the texture tag that applies: the instance's own, else the nearest one on
// the geometry or above it, else (for a generator's cache) the nearest one on the generator.
Node* AppliedMaterial(const RenderObject& object) {
  // Only the instance's own tags count; its parents are not searched.
  if (object.instance != nullptr) {
    if (Node* material = MaterialOfTags(object.instance)) return material;
  }
  if (Node* material = NearestMaterial(object.geometry)) return material;
  // When link and geometry are the same node, the search above has already covered it.
  return object.link != object.geometry ? NearestMaterial(object.link) : nullptr;
}

class Collector {
 public:
  explicit Collector(std::vector<RenderObject>& objects) : objects_(objects) {}

  // One object can add several render objects: the tests are independent, so a polygon object that
  // also has a cache adds both.
  void Add(Node* op) {
    if (op->type() == HX_TYPE_POLYGON) Push(op, op, nullptr, op->GlobalMatrix());
    if (op->type() == HX_TYPE_RENDER_INSTANCE && op->data().GetBool(HX_INSTANCE_RENDER)) {
      Node* linked = op->data().GetLink(HX_INSTANCE_LINK);
      if (linked != nullptr && linked != op) {
        // The linked hierarchy is shown at the instance's place.
        const Matrix place = Multiply(op->GlobalMatrix(), Invert(linked->GlobalMatrix()));
        // With plain translations, a linked root at x = 10, its child at 12 and the instance at 50
        // give a place of +40, so the child is rendered at 52. The null link makes each polygon
        // object stand for itself.
        AddTree(linked, nullptr, op, place);
      }
    }
    if (Node* cache = op->cache()) AddTree(cache, op, nullptr, Matrix());
  }

 private:
  // Every polygon object of the tree under `root`; `link` stands for all of them when set.
  void AddTree(Node* node, Node* link, Node* instance, const Matrix& place) {
    if (node->type() == HX_TYPE_POLYGON) {
      Push(link ? link : node, node, instance, Multiply(place, node->GlobalMatrix()));
    }
    for (Node* child = node->down(); child != nullptr; child = child->next()) {
      AddTree(child, link, instance, place);
    }
  }
  void Push(Node* link, Node* geometry, Node* instance, const HxMatrix& matrix) {
    RenderObject object{link, geometry, instance, nullptr, matrix};
    // Needs link, geometry and instance filled in, as the lookup reads all three.
    object.material = AppliedMaterial(object);
    objects_.push_back(object);
  }

  std::vector<RenderObject>& objects_;
};

// The corners must already be in range; Shade checks them first. Weights are not normalised. In a
// triangle stored with d equal to c, w[2] and w[3] both count towards c.
HxVector Weighted(const std::vector<HxVector>& points, const HxPolygon& polygon,
                  const std::array<double, 4>& w) {
  const std::int32_t corners[4] = {polygon.a, polygon.b, polygon.c, polygon.d};
  HxVector p{0, 0, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    p = Add(p, Scale(points[static_cast<std::size_t>(corners[k])], w[k]));
  }
  return p;
}

// Cross product of b - a and c - a, in the space of the points given. Corners (0,0,0), (0,0,1),
// (1,0,0) give (0,1,0). Corners on one line give a zero vector instead of a division by zero.
HxVector FaceNormal(const HxVector& a, const HxVector& b, const HxVector& c) {
  const HxVector u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  HxVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0.0) n = Scale(n, 1.0 / length);
  return n;
}

// 12/24 gives 0.5; a denominator of zero or less counts as 1, so 3/0 gives 3.
double Seconds(HxTime time) {
  return static_cast<double>(time.numerator) /
         static_cast<double>(std::max<std::int64_t>(1, time.denominator));
}

}  // namespace

RenderPass::RenderPass(Host&, Document& document, const RenderSettings& settings)
    : document_(document) {
  render_.document = &document;
  // The list has to be complete before the loops below: the first reads materials from it, the
  // second hands it to materials through handle().
  Collector collector(render_.objects);
  for (Node* op : document.Objects()) collector.Add(op);

  const HxRenderSetup setup{static_cast<std::int32_t>(sizeof(HxRenderSetup)),
                            reinterpret_cast<HxDocument*>(&document), settings.width,
                            settings.height};
  for (const RenderObject& object : render_.objects) {
    Node* shader =
        object.material ? object.material->data().GetLink(HX_MATERIAL_COLOR_SHADER) : nullptr;
    // Objects can share a shader; one that is already prepared is not initialised again.
    if (shader == nullptr || std::find(shaders_.begin(), shaders_.end(), shader) != shaders_.end())
      continue;
    auto init = HX_CLASS_SLOT(ClassOf(shader), init_render);
    // A shader without an init_render slot counts as prepared. One that answers non-zero stays out
    // of shaders_, so neither output nor free_render is called for it.
    if (init == nullptr || init(shader->instance(), reinterpret_cast<HxNode*>(shader), &setup) == 0)
      shaders_.push_back(shader);
  }
  for (Node* material : document.Materials()) {
    if (PrepareMaterial(material, handle())) materials_.push_back(material);
  }
}

RenderPass::~RenderPass() {
  for (Node* material : materials_) ReleaseMaterial(material);
  for (Node* shader : shaders_) {
    if (auto release = HX_CLASS_SLOT(ClassOf(shader), free_render))
      release(shader->instance(), reinterpret_cast<HxNode*>(shader));
  }
}

std::vector<RenderSample> RenderPass::Samples() {
  constexpr HxVector kGrey{0.8, 0.8, 0.8};
  std::vector<RenderSample> samples;
  samples.reserve(render_.objects.size());
  for (RenderObject& object : render_.objects) {
    RenderSample sample;
    sample.object = object.geometry;
    sample.instance = object.instance;
    sample.material = object.material;
    sample.point = object.matrix.off;
    // These weights give the centroid of corners a, b and c; d has no share, so on a quad the hit
    // is the centre of that triangle.
    sample.surface = Shade(object, 0, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0.0}, HX_CALC_SURFACE);
    sample.color = kGrey;
    if (object.material != nullptr) {
      sample.shader = object.material->data().GetLink(HX_MATERIAL_COLOR_SHADER);
      // Later sources replace earlier ones: grey, then the container's colour or the calculated
      // surface colour, then the output of a prepared shader.
      if (object.material->type() == HX_TYPE_MATERIAL) {
        sample.color = object.material->data().GetVector(HX_MATERIAL_COLOR, kGrey);
      } else if (sample.surface) {
        sample.color = sample.surface->color;
      }
    }
    auto output = HX_CLASS_SLOT(ClassOf(sample.shader), output);
    if (output != nullptr &&
        std::find(shaders_.begin(), shaders_.end(), sample.shader) != shaders_.end()) {
      // The records below point to one another on the stack, so they are valid only during the
      // output call.
      const HxRayObject ray{static_cast<std::int32_t>(sizeof(HxRayObject)),
                            reinterpret_cast<HxNode*>(sample.object),
                            reinterpret_cast<HxNode*>(sample.instance)};
      const HxVolumeData volume{static_cast<std::int32_t>(sizeof(HxVolumeData)), &ray,
                                sample.point};
      const HxChannelData channel{static_cast<std::int32_t>(sizeof(HxChannelData)),
                                  {0, 0, 0},
                                  Seconds(document_.time()),
                                  &volume};
      sample.color =
          output(sample.shader->instance(), reinterpret_cast<HxNode*>(sample.shader), &channel);
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

std::optional<HxMaterialSample> RenderPass::Shade(const MaterialHit& hit, std::int32_t operation) {
  for (RenderObject& object : render_.objects) {
    // The parts of one generator's cache share link and instance, so the first one collected
    // answers. For instanced geometry, hit.object is the polygon object inside the linked
    // hierarchy.
    if (object.link == hit.object && object.instance == hit.instance) {
      return Shade(object, hit.polygon, hit.weights, operation);
    }
  }
  return std::nullopt;
}

std::optional<HxMaterialSample> RenderPass::Shade(RenderObject& object, std::int32_t index,
                                                  const std::array<double, 4>& weights,
                                                  std::int32_t operation) {
  const std::vector<HxPolygon>& polygons = object.geometry->polygons();
  const std::vector<HxVector>& points = object.geometry->points();
  if (object.material == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= polygons.size()) {
    return std::nullopt;
  }
  const HxPolygon polygon = polygons[static_cast<std::size_t>(index)];
  for (const std::int32_t corner : {polygon.a, polygon.b, polygon.c, polygon.d}) {
    // Weighted and FaceNormal index the points unchecked, so a corner of 4 in a mesh of 4 points
    // has to stop here.
    if (corner < 0 || static_cast<std::size_t>(corner) >= points.size()) return std::nullopt;
  }
  HxMaterialSample sample{};
  sample.size = sizeof sample;
  sample.render_object = reinterpret_cast<HxRenderObject*>(&object);
  sample.polygon = index;
  sample.corners[0] = polygon.a;
  sample.corners[1] = polygon.b;
  sample.corners[2] = polygon.c;
  sample.corners[3] = polygon.d;
  for (std::size_t k = 0; k < 4; ++k) sample.weights[k] = weights[k];
  sample.position = Transform(object.matrix, Weighted(points, polygon, weights));
  sample.normal = FaceNormal(points[static_cast<std::size_t>(polygon.a)],
                             points[static_cast<std::size_t>(polygon.b)],
                             points[static_cast<std::size_t>(polygon.c)]);
  // Both calls take the same operation, and the hit has to be filled in before the first of them.
  InitMaterialCalculation(object.material, &sample, operation);
  CalculateMaterial(object.material, operation, &sample);
  return sample;
}

void NotifyRender(Host& host, Document& document, bool start) {
  HxRenderNotification notification{reinterpret_cast<HxDocument*>(&document), start ? 1 : 0};
  // A message handler can change the document, so anchors are gathered first and each node is
  // checked again just before its message. Objects added meanwhile get none.
  std::vector<std::shared_ptr<NodeAnchor>> anchors;
  for (Node* op : document.Objects()) anchors.push_back(op->anchor());
  for (const auto& anchor : anchors) {
    if (Node* op = anchor->node; op != nullptr && op->document() == &document) {
      host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &notification);
    }
  }
}

std::vector<RenderedTime> RenderDocument(Host& host, Document& document,
                                         std::span<const HxTime> times,
                                         const RenderSettings& settings) {
  const HxTime now = document.time();
  const std::span<const HxTime> at = times.empty() ? std::span<const HxTime>(&now, 1) : times;
  std::vector<RenderedTime> rendered;
  NotifyRender(host, document, true);
  for (const HxTime time : at) {
    document.SetTime(time);
    document.Execute();
    // Built after Execute so that it collects the evaluated state, and destroyed at the end of
    // each turn, which releases its shaders and materials before the next time is set.
    RenderPass pass(host, document, settings);
    rendered.push_back({time, pass.Samples()});
  }
  NotifyRender(host, document, false);
  return rendered;
}

}  // namespace hyxel::host
