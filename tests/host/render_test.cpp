// The host's render service: primitives and the render pass over render objects
// through texture tags, materials and colour shaders.

#include <gtest/gtest.h>

#include <cmath>

#include "host/host.h"
#include "host/interface_table.h"
#include "host/render.h"
#include "host/render_primitives.h"

namespace hyxel::host {
namespace {

// The node type of the shader under test; the fixture loads the plugin library before a test
// allocates it.
constexpr std::int32_t kParticleShader = 1031723;
// The key in an object's data under which the tests store the colour the shader should give.
constexpr std::int32_t kInstanceColor = 99999;

double Length(const HxVector& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(RenderTest, PrimitivesAreGeneratedAsPolygonObjects) {
  Host host;
  Container sphere;
  sphere.SetReal(HX_SPHERE_RADIUS, 5.0);
  sphere.SetInt32(HX_SPHERE_SEGMENTS, 24);
  Container disc;
  disc.SetReal(HX_DISC_INNER_RADIUS, 0.0);
  disc.SetReal(HX_DISC_OUTER_RADIUS, 3.0);
  disc.SetReal(HX_DISC_RINGS, 1.0);
  disc.SetInt32(HX_DISC_SEGMENTS, 24);

  Node* ball = MakePrimitive(host, HX_TYPE_SPHERE, sphere);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->type(), HX_TYPE_POLYGON);
  EXPECT_EQ(ball->data().GetInt32(HX_PRIMITIVE_TYPE), HX_TYPE_SPHERE);
  EXPECT_EQ(ball->data().GetReal(HX_SPHERE_RADIUS), 5.0);
  // 24 segments give 24 / 2 - 1 = 11 rings between the poles, so 2 + 11 * 24 = 266 points.
  EXPECT_EQ(ball->points().size(), 2u + 11u * 24u);  // poles and 11 rings of 24
  for (const HxVector& p : ball->points()) EXPECT_NEAR(Length(p), 5.0, 1e-9);
  for (const HxPolygon& poly : ball->polygons()) {
    for (std::int32_t i : {poly.a, poly.b, poly.c, poly.d}) {
      // The cast makes a negative index a huge number, so this one comparison checks both ends of
      // the range.
      EXPECT_LT(static_cast<std::size_t>(i), ball->points().size());
    }
  }

  Node* flat = MakePrimitive(host, HX_TYPE_DISC, disc);
  ASSERT_NE(flat, nullptr);
  // One ring with inner radius 0 gives one polygon per segment.
  EXPECT_EQ(flat->polygons().size(), 24u);
  double outer = 0.0;
  for (const HxVector& p : flat->points()) {
    EXPECT_EQ(p.y, 0.0);  // the disc lies in XZ
    outer = std::max(outer, Length(p));
  }
  EXPECT_NEAR(outer, 3.0, 1e-9);

  // A camera is not a primitive, so the result is null, whatever the container holds.
  EXPECT_EQ(MakePrimitive(host, HX_TYPE_CAMERA, sphere), nullptr);
  // Through the table the caller owns the object.
  HxNode* made = InterfaceTable().render->make_primitive(
      HX_TYPE_SPHERE, reinterpret_cast<const HxContainer*>(&sphere), 1.0);
  EXPECT_NE(made, nullptr);
  InterfaceTable().node->free(made);
}

// Builds small scenes for the render pass. The helpers insert what they make into the document, so
// a test allocates a node by hand when it needs one that differs, such as a shader or an instance
// without its render flag.
class RenderPassTest : public ::testing::Test {
 protected:
  // A failed fatal check in SetUp keeps the test body from running, so tests can rely on the
  // plugin's types. The host's first error is added to the failure message.
  void SetUp() override { ASSERT_TRUE(host.Start(HYXEL_PLUGIN_LIBRARY)) << host.errors().front(); }

  Node* Polygon(Node* parent = nullptr) {
    Node* op = host.Alloc(HX_TYPE_POLYGON);
    document->InsertLast(op, parent);
    return op;
  }
  // The shader is linked and not inserted here; the test puts it into the document itself.
  Node* Material(const HxVector& color, Node* shader) {
    Node* material = host.Alloc(HX_TYPE_MATERIAL);
    material->data().SetVector(HX_MATERIAL_COLOR, color);
    if (shader) material->data().SetLink(HX_MATERIAL_COLOR_SHADER, shader);
    document->InsertMaterial(material);
    return material;
  }
  void Assign(Node* op, Node* material) {
    host.MakeTag(op, HX_TYPE_TAG_TEXTURE, nullptr)
        ->data()
        .SetLink(HX_TEXTURE_TAG_MATERIAL, material);
  }
  // Both the link and the render flag are needed for the linked object to be rendered at this
  // position.
  Node* Instance(Node* linked, const HxVector& position) {
    Node* instance = host.Alloc(HX_TYPE_RENDER_INSTANCE);
    instance->data().SetLink(HX_INSTANCE_LINK, linked);
    instance->data().SetBool(HX_INSTANCE_RENDER, true);
    Matrix m;
    m.off = position;
    instance->SetLocalMatrix(m);
    document->InsertLast(instance);
    return instance;
  }
  // One object can have several samples, so the pair is the key: a null instance means the object
  // in its own place. The result points into the vector, which must outlive it; passing a
  // temporary would leave it dangling.
  const RenderSample* Find(const std::vector<RenderSample>& samples, Node* object, Node* instance) {
    for (const RenderSample& s : samples) {
      if (s.object == object && s.instance == instance) return &s;
    }
    ADD_FAILURE() << "no sample";
    return nullptr;
  }

  // The document is made from the host, so the host has to be declared first.
  Host host;
  Document* document = &host.NewDocument();
};

TEST_F(RenderPassTest, ShadesEveryRenderObjectThroughItsMaterial) {
  Node* grey = Material({0.3, 0.4, 0.5}, nullptr);
  Node* tagged = Polygon();
  Assign(tagged, grey);
  Node* child = Polygon(tagged);  // inherits the parent's texture tag
  Node* bare = Polygon();
  Node* hidden = host.Alloc(HX_TYPE_RENDER_INSTANCE);  // not rendered without 1002
  hidden->data().SetLink(HX_INSTANCE_LINK, tagged);
  document->InsertLast(hidden);
  Node* instance = Instance(tagged, {10, 20, 30});

  const std::vector<RenderSample> samples = RenderPass(host, *document).Samples();
  ASSERT_EQ(samples.size(), 5u);  // tagged, child, bare, and the instance's tagged and child
  EXPECT_EQ(Find(samples, tagged, nullptr)->material, grey);
  EXPECT_EQ(Find(samples, tagged, nullptr)->color.y, 0.4);
  EXPECT_EQ(Find(samples, child, nullptr)->material, grey);
  EXPECT_EQ(Find(samples, bare, nullptr)->material, nullptr);
  // Without a material the colour falls back to 0.8.
  EXPECT_EQ(Find(samples, bare, nullptr)->color.x, 0.8);
  const RenderSample* repeated = Find(samples, tagged, instance);
  // A sample taken through an instance lies at the instance's position, here y = 20, but keeps the
  // material of the linked object.
  EXPECT_EQ(repeated->point.y, 20.0);
  EXPECT_EQ(repeated->material, grey);
  EXPECT_NE(Find(samples, child, instance), nullptr);
}

TEST_F(RenderPassTest, TheParticleShaderGivesTheColourOfTheRenderedInstance) {
  Node* shader = host.Alloc(kParticleShader);
  ASSERT_NE(shader, nullptr);
  document->InsertShader(shader);
  // The material's own colour is black, so the colours below must come from the shader.
  Node* particle = Material({0, 0, 0}, shader);
  Node* prototype = Polygon();
  Assign(prototype, particle);
  prototype->data().SetVector(kInstanceColor, {0.9, 0.9, 0.1});
  Node* part = Polygon(prototype);  // a child of a linked object: its ancestor's colour
  Node* instance = Instance(prototype, {1, 2, 3});
  instance->data().SetVector(kInstanceColor, {0.2, 0.5, 1.0});
  Node* other = Polygon();
  Assign(other, particle);

  const std::vector<RenderSample> samples = RenderPass(host, *document).Samples();
  const auto color = [&](Node* object, Node* in) { return Find(samples, object, in)->color; };
  // The instance's colour wins over the prototype's 0.9, 0.9, 0.1, also for the child below it.
  // Rendered in their own place, the prototype and its child give the prototype's colour.
  EXPECT_EQ(color(prototype, instance).x, 0.2);
  EXPECT_EQ(color(prototype, instance).y, 0.5);
  EXPECT_EQ(color(prototype, instance).z, 1.0);
  EXPECT_EQ(color(part, instance).x, 0.2);
  EXPECT_EQ(color(prototype, nullptr).z, 0.1);
  EXPECT_EQ(color(part, nullptr).x, 0.9);
  // This object shares the material, but neither it nor an instance gives a colour, so the shader
  // yields black.
  const HxVector black = color(other, nullptr);
  EXPECT_EQ(black.x + black.y + black.z, 0.0);
}

TEST_F(RenderPassTest, ARenderShadesTheSurfaceWhereEachObjectIsPlacedAtEveryTime) {
  Node* grey = Material({0.3, 0.4, 0.5}, nullptr);
  Node* square = Polygon();
  square->points() = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 0}};
  // A repeated last index makes a triangle. Both wind the same way: for the first, (3,0,0) x
  // (0,3,0) points along +Z, which gives the normal checked below.
  square->polygons() = {{0, 1, 2, 2}, {1, 3, 2, 2}};
  Matrix m;
  m.off = {100, 0, 0};
  square->SetLocalMatrix(m);
  Assign(square, grey);
  Node* instance = Instance(square, {0, 50, 0});
  Node* empty = Polygon();  // no polygon: nothing to shade
  Assign(empty, grey);

  // 2/25 is 0.08 s and 5/50 is 0.1 s. The different denominators show that each time is passed on
  // as given and not reduced.
  const HxTime times[] = {{2, 25}, {5, 50}};
  const std::vector<RenderedTime> render = RenderDocument(host, *document, times);
  ASSERT_EQ(render.size(), 2u);
  EXPECT_EQ(render[1].time.numerator, 5);
  EXPECT_EQ(document->time().denominator, 50);  // left at the last time
  for (const RenderedTime& at : render) {
    const RenderSample* own = Find(at.samples, square, nullptr);
    const RenderSample* shown = Find(at.samples, square, instance);
    ASSERT_TRUE(own && own->surface && shown && shown->surface);
    // The centre of polygon 0 is (1, 1, 0) on the object, then where it is placed.
    EXPECT_EQ(own->surface->position.x, 101.0);
    // The instance's placement replaces the object's own: the offset of 100 is gone from x, and y
    // is 1 + 50.
    EXPECT_EQ(shown->surface->position.x, 1.0);
    EXPECT_EQ(shown->surface->position.y, 51.0);
    EXPECT_EQ(own->surface->normal.z, 1.0);
    EXPECT_EQ(own->surface->color.z, 0.5);
    EXPECT_EQ(own->surface->weights[1], 1.0 / 3);
    // An object without polygons still gets a sample, but one with no surface.
    EXPECT_FALSE(Find(at.samples, empty, nullptr)->surface.has_value());
  }
  RenderPass pass(host, *document);
  // The square has polygons 0 and 1, so index 2 is out of range and the result is empty.
  EXPECT_FALSE(pass.Shade({square, 2}).has_value());  // no such polygon
  EXPECT_FALSE(pass.Shade({empty, 0}).has_value());
  // The whole weight is on the third corner of polygon 1, which is point 2 at (0, 3, 0). The
  // instance adds 50, so y is 53.
  EXPECT_EQ(pass.Shade({square, 1, {0, 0, 1, 0}, instance})->position.y, 53.0);
}

}  // namespace
}  // namespace hyxel::host
