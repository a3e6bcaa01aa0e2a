// Polygonised copies of a document and the particles of classic emitters, through the
// interface table.

#include <gtest/gtest.h>

#include "host/animation.h"
#include "host/emitter.h"
#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// Calls two host services through their function tables, as a plug-in would, and checks the
// results on the host's own objects behind the opaque handles. The fixture builds one small scene;
// its test polygonises that scene without and with animation, compares the copy with the live
// document and frees it before the next round. The emitter test needs no scene: it stores
// particles on an emitter and reads them back by index.
HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}

class SceneCopyTest : public ::testing::Test {
 protected:
  SceneCopyTest() {
    document.SetName("scene");
    document.SetFrame(7);
    // group > (mesh, generator > input); the generator built `built`.
    group->SetName("group");
    mesh->SetName("mesh");
    mesh->points() = {{1, 2, 3}};
    generator->SetName("generator");
    Matrix m;
    m.off = {10, 0, 0};
    generator->SetLocalMatrix(m);
    input->SetName("input");
    built->SetName("built");
    built->points() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // InsertLast appends, so the order of these calls gives the order the test expects: mesh
    // before generator below group.
    document.InsertLast(group);
    document.InsertLast(mesh, group);
    document.InsertLast(generator, group);
    document.InsertLast(input, generator);
    // The built object is never inserted, it only hangs on the generator as its cache. So the live
    // document counts four objects, and the copy also has four, with built in the place of input.
    host.SetCache(generator, built);
    auto track = std::make_unique<Track>();
    track->owner = mesh;
    mesh->tracks().push_back(std::move(track));
  }

  const HxPolygonizeService& service = *InterfaceTable().polygonize;
  // Members initialise in declaration order, so host must stand before the document and the nodes
  // that it makes.
  Host host;
  Document& document = host.NewDocument();
  Node* group = host.Alloc(HX_TYPE_NULL);
  Node* mesh = host.Alloc(HX_TYPE_POLYGON);
  Node* generator = host.Alloc(HX_TYPE_POLYGON);
  Node* input = host.Alloc(HX_TYPE_POLYGON);
  Node* built = host.Alloc(HX_TYPE_POLYGON);
};

TEST_F(SceneCopyTest, GeneratorsBecomeNullObjectsHoldingWhatTheyBuilt) {
  for (HxBool keepAnimation : {0, 1}) {
    auto* copy = reinterpret_cast<Document*>(
        service.polygonize(reinterpret_cast<HxDocument*>(&document), keepAnimation));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(host.activeDocument(), copy);
    EXPECT_EQ(copy->name(), "scene");
    EXPECT_EQ(copy->time().numerator, 7);
    std::vector<std::string> tree;
    // Each entry joins type and name. The group was allocated as HX_TYPE_NULL and shows 5140, mesh
    // as HX_TYPE_POLYGON and shows 5100, so 5140 for generator proves that its type changed.
    for (Node* op : copy->Objects()) tree.push_back(std::to_string(op->type()) + " " + op->name());
    EXPECT_EQ(tree, (std::vector<std::string>{"5140 group", "5100 mesh", "5140 generator",
                                              "5100 built"}));
    Node* null = copy->FindObject("generator");
    EXPECT_EQ(null->localMatrix().off.x, 10);
    EXPECT_EQ(copy->FindObject("built")->points().size(), 3u);
    EXPECT_EQ(copy->FindObject("mesh")->tracks().size(), keepAnimation ? 1u : 0u);
    // The live document is untouched.
    EXPECT_EQ(document.Objects().size(), 4u);
    EXPECT_EQ(mesh->tracks().size(), 1u);
    service.free_copy(reinterpret_cast<HxDocument*>(copy));
  }
  // The active document is never freed this way.
  service.free_copy(reinterpret_cast<HxDocument*>(&document));
  EXPECT_EQ(host.activeDocument(), &document);
}

TEST(EmitterTest, ParticlesAreReadFromTheEmittersParticleTag) {
  Host host;
  host.NewDocument();
  const HxEmitterService& service = *InterfaceTable().emitters;
  Node* emitter = host.Alloc(HX_TYPE_EMITTER);
  EXPECT_EQ(service.particle_count(H(emitter)), 0);  // no particle tag yet
  Node* tag = SetEmitterParticles(
      host, *emitter,
      {{{1, 2, 3}, {4, 5, 6}, 0.5, HX_EMITTER_PARTICLE_VISIBLE | HX_EMITTER_PARTICLE_ALIVE},
       {{7, 8, 9}, {0, 0, 0}, 1.5, HX_EMITTER_PARTICLE_ALIVE}});
  ASSERT_EQ(tag, emitter->TagOfType(HX_TYPE_TAG_PARTICLE));
  EXPECT_EQ(service.particle_count(H(emitter)), 2);
  HxEmitterParticle particle{};
  ASSERT_EQ(service.get_particle(H(tag), 1, &particle), 1);
  EXPECT_EQ(particle.position.z, 9);
  EXPECT_EQ(particle.time, 1.5);
  EXPECT_EQ(particle.bits, HX_EMITTER_PARTICLE_ALIVE);
  // Two particles were stored, so only indexes 0 and 1 exist; 2 and -1 must answer 0.
  EXPECT_EQ(service.get_particle(H(tag), 2, &particle), 0);
  EXPECT_EQ(service.get_particle(H(tag), -1, &particle), 0);
  EXPECT_EQ(service.get_particle(H(emitter), 0, &particle), 0);  // not a particle tag
  Node* polygon = host.Alloc(HX_TYPE_POLYGON);
  EXPECT_EQ(SetEmitterParticles(host, *polygon, {}), nullptr);
  EXPECT_EQ(service.particle_count(H(polygon)), 0);
}

}  // namespace
}  // namespace hyxel::host
