#include "host/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>

#include "host/class_slots.h"
#include "host/container.h"
#include "host/document.h"
#include "host/host.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

std::int32_t Segments(const Container& parameters, std::int32_t id) {
  return std::clamp(parameters.GetInt32(id, 24), 3, 1024);
}

// Rings of points around the Y axis: ring r at height heights[r] with radius radii[r].
void AddRing(Node* polygon, double radius, double height, std::int32_t segments) {
  for (std::int32_t s = 0; s < segments; ++s) {
    const double a = 2.0 * std::numbers::pi * s / segments;
    polygon->points().push_back({radius * std::cos(a), height, radius * std::sin(a)});
  }
}

// Quads between two consecutive rings that start at point indices a and b.
void JoinRings(Node* polygon, std::int32_t a, std::int32_t b, std::int32_t segments) {
  for (std::int32_t s = 0; s < segments; ++s) {
    const std::int32_t t = (s + 1) % segments;
    polygon->polygons().push_back({a + s, a + t, b + t, b + s});
  }
}

void BuildSphere(Node* polygon, const Container& parameters) {
  const double radius = parameters.GetReal(HX_SPHERE_RADIUS, 100.0);
  const std::int32_t segments = Segments(parameters, HX_SPHERE_SEGMENTS);
  const std::int32_t rings = std::max(2, segments / 2);
  polygon->points().push_back({0, radius, 0});
  for (std::int32_t r = 1; r < rings; ++r) {
    const double theta = std::numbers::pi * r / rings;
    AddRing(polygon, radius * std::sin(theta), radius * std::cos(theta), segments);
  }
  polygon->points().push_back({0, -radius, 0});
  const auto bottom = static_cast<std::int32_t>(polygon->points().size()) - 1;
  for (std::int32_t s = 0; s < segments; ++s) {
    const std::int32_t t = (s + 1) % segments;
    polygon->polygons().push_back({0, 1 + t, 1 + s, 1 + s});
    const std::int32_t last = 1 + (rings - 2) * segments;
    polygon->polygons().push_back({last + s, last + t, bottom, bottom});
  }
  for (std::int32_t r = 0; r + 2 < rings; ++r) {
    JoinRings(polygon, 1 + r * segments, 1 + (r + 1) * segments, segments);
  }
}

void BuildDisc(Node* polygon, const Container& parameters) {
  const double inner = std::max(0.0, parameters.GetReal(HX_DISC_INNER_RADIUS, 0.0));
  const double outer = std::max(inner, parameters.GetReal(HX_DISC_OUTER_RADIUS, 100.0));
  const std::int32_t segments = Segments(parameters, HX_DISC_SEGMENTS);
  const auto rings =
      static_cast<std::int32_t>(std::clamp(parameters.GetReal(HX_DISC_RINGS, 1.0), 1.0, 256.0));
  for (std::int32_t r = 0; r <= rings; ++r) {
    AddRing(polygon, inner + (outer - inner) * r / rings, 0.0, segments);
  }
  for (std::int32_t r = 0; r < rings; ++r) {
    JoinRings(polygon, r * segments, (r + 1) * segments, segments);
  }
}

Node* MaterialOfTags(Node* node) {
  Node* found = nullptr;
  for (Node* tag : node->Tags()) {
    if (tag->type() != HX_TYPE_TAG_TEXTURE) continue;
    if (Node* material = tag->data().GetLink(HX_TEXTURE_TAG_MATERIAL)) found = material;
  }
  return found;
}

// The material of the texture tag that applies: the instance's own, else the nearest one on
// the object or above it.
Node* AppliedMaterial(Node* object, Node* instance) {
  if (instance != nullptr) {
    if (Node* material = MaterialOfTags(instance)) return material;
  }
  for (Node* n = object; n != nullptr; n = n->up()) {
    if (Node* material = MaterialOfTags(n)) return material;
  }
  return nullptr;
}

struct Target {
  Node* object;
  Node* instance;
  HxVector point;
};

void CollectPolygons(Node* node, Node* instance, const HxVector& point,
                     std::vector<Target>& targets) {
  if (node->type() == HX_TYPE_POLYGON) targets.push_back({node, instance, point});
  for (Node* child = node->down(); child != nullptr; child = child->next()) {
    CollectPolygons(child, instance, instance ? point : child->GlobalMatrix().off, targets);
  }
}

void CollectTargets(Node* op, std::vector<Target>& targets) {
  if (op->type() == HX_TYPE_POLYGON) targets.push_back({op, nullptr, op->GlobalMatrix().off});
  if (op->type() == HX_TYPE_RENDER_INSTANCE && op->data().GetBool(HX_INSTANCE_RENDER)) {
    Node* linked = op->data().GetLink(HX_INSTANCE_LINK);
    if (linked != nullptr && linked != op)
      CollectPolygons(linked, op, op->GlobalMatrix().off, targets);
  }
  if (Node* cache = op->cache()) CollectPolygons(cache, nullptr, op->GlobalMatrix().off, targets);
}

const HxNodeClass* ClassOf(const Node* node) {
  return node != nullptr && node->instance() != nullptr ? node->plugin()->nodeClass : nullptr;
}

}  // namespace

Node* MakePrimitive(Host& host, std::int32_t type, const Container& parameters) {
  if (type != HX_TYPE_SPHERE && type != HX_TYPE_DISC) return nullptr;
  Node* polygon = host.Alloc(HX_TYPE_POLYGON);
  if (polygon == nullptr) return nullptr;
  polygon->data() = parameters;
  polygon->data().SetInt32(HX_PRIMITIVE_TYPE, type);
  polygon->SetName(type == HX_TYPE_SPHERE ? "Sphere" : "Disc");
  if (type == HX_TYPE_SPHERE) {
    BuildSphere(polygon, parameters);
  } else {
    BuildDisc(polygon, parameters);
  }
  return polygon;
}

void NotifyRender(Host& host, Document& document, bool start) {
  HxRenderNotification notification{reinterpret_cast<HxDocument*>(&document), start ? 1 : 0};
  std::vector<std::shared_ptr<NodeAnchor>> anchors;
  for (Node* op : document.Objects()) anchors.push_back(op->anchor());
  for (const auto& anchor : anchors) {
    if (Node* op = anchor->node; op != nullptr && op->document() == &document) {
      host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &notification);
    }
  }
}

std::vector<RenderSample> RenderPass(Host&, Document& document, const RenderSettings& settings) {
  std::vector<Target> targets;
  for (Node* op : document.Objects()) CollectTargets(op, targets);

  std::vector<RenderSample> samples;
  std::vector<Node*> shaders;
  for (const Target& target : targets) {
    RenderSample sample;
    sample.object = target.object;
    sample.instance = target.instance;
    sample.point = target.point;
    sample.material = AppliedMaterial(target.object, target.instance);
    if (sample.material != nullptr) {
      sample.shader = sample.material->data().GetLink(HX_MATERIAL_COLOR_SHADER);
      if (sample.shader != nullptr &&
          std::find(shaders.begin(), shaders.end(), sample.shader) == shaders.end()) {
        shaders.push_back(sample.shader);
      }
    }
    samples.push_back(sample);
  }

  const HxRenderSetup setup{static_cast<std::int32_t>(sizeof(HxRenderSetup)),
                            reinterpret_cast<HxDocument*>(&document), settings.width,
                            settings.height};
  std::set<Node*> prepared;
  for (Node* shader : shaders) {
    auto init = HX_CLASS_SLOT(ClassOf(shader), init_render);
    if (init == nullptr || init(shader->instance(), reinterpret_cast<HxNode*>(shader), &setup) == 0)
      prepared.insert(shader);
  }
  for (RenderSample& sample : samples) {
    const Container* material = sample.material ? &sample.material->data() : nullptr;
    sample.color = material ? material->GetVector(HX_MATERIAL_COLOR, {0.8, 0.8, 0.8})
                            : HxVector{0.8, 0.8, 0.8};
    auto output = HX_CLASS_SLOT(ClassOf(sample.shader), output);
    if (output == nullptr || prepared.count(sample.shader) == 0) continue;
    const HxRayObject ray{static_cast<std::int32_t>(sizeof(HxRayObject)),
                          reinterpret_cast<HxNode*>(sample.object),
                          reinterpret_cast<HxNode*>(sample.instance)};
    const HxVolumeData volume{static_cast<std::int32_t>(sizeof(HxVolumeData)), &ray, sample.point};
    const HxChannelData channel{
        static_cast<std::int32_t>(sizeof(HxChannelData)),
        {0, 0, 0},
        static_cast<double>(document.time().numerator) /
            static_cast<double>(std::max<std::int64_t>(1, document.time().denominator)),
        &volume};
    sample.color =
        output(sample.shader->instance(), reinterpret_cast<HxNode*>(sample.shader), &channel);
  }
  for (Node* shader : prepared) {
    if (auto release = HX_CLASS_SLOT(ClassOf(shader), free_render))
      release(shader->instance(), reinterpret_cast<HxNode*>(shader));
  }
  return samples;
}

std::vector<RenderSample> RenderDocument(Host& host, Document& document,
                                         const RenderSettings& settings) {
  NotifyRender(host, document, true);
  document.Execute();
  std::vector<RenderSample> samples = RenderPass(host, document, settings);
  NotifyRender(host, document, false);
  return samples;
}

}  // namespace hyxel::host
