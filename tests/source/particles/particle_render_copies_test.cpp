// Render copies of the particle importer, driven as the host renders: the start notification,
// evaluations during the render, the render pass through the particle material and shader,
// the end notification.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host/render.h"
#include "host/render_primitives.h"
#include "host/view.h"
#include "source/particles/hxparticleshader.h"
#include "source/particles/particle_importer_ids.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

// A particle at (x, 0, 0) file units with a speed and a temperature.
BinParticle Hot(std::int64_t id, float x, float speed, float temperature) {
  BinParticle p = MakeBinParticle(id);
  p.position[0] = x;
  p.position[1] = p.position[2] = 0.0f;
  p.velocity[0] = speed;
  p.velocity[1] = p.velocity[2] = 0.0f;
  p.temperature = temperature;
  return p;
}

double Distance(const HxVector& a, const HxVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

class RenderCopiesTest : public ImporterTest {
 protected:
  void SetUp() override {
    ImporterTest::SetUp();
    // Slow and cold at x = 0, fast and hot at x = 2.
    WriteFrame(11, {Hot(1, 0.5f, 1, 10), Hot(2, 1.5f, 2, 20), Hot(3, 2.5f, 3, 30)});
    op = AddImporter(WriteFrame(10, {Hot(1, 0, 1, 10), Hot(2, 1, 2, 20), Hot(3, 2, 3, 30)}));
    Set(op, PI_FRAME_DIGITS, 5);
  }
  void StartRender(std::int32_t frame = 10) {
    host::NotifyRender(host, doc, true);
    EvaluateAt(frame);
  }
  void EndRender() { host::NotifyRender(host, doc, false); }
  std::vector<host::Node*> Copies() { return op->Children(); }
  host::Node* Prototype() {
    for (host::Node* child : Copies()) {
      if (child->type() != HX_TYPE_RENDER_INSTANCE) return child;
    }
    return nullptr;
  }
  // The copy at host position x (file x times 100).
  host::Node* CopyAt(double x) {
    for (host::Node* child : Copies()) {
      if (std::abs(child->GlobalMatrix().off.x - x) < 1e-6) return child;
    }
    ADD_FAILURE() << "no copy at " << x;
    return nullptr;
  }
  HxVector ColorAt(double x) {
    host::Node* copy = CopyAt(x);
    return copy ? copy->data().GetVector(PI_INSTANCE_COLOR) : HxVector{-1, -1, -1};
  }
  host::Node* MaterialShader() {
    HxButtonMessage button{PI_CREATE_MATERIAL};
    host.SendMessage(op, HX_MSG_BUTTON, &button);
    host::Node* material = doc.firstMaterial();
    return material ? material->data().GetLink(HX_MATERIAL_COLOR_SHADER) : nullptr;
  }

  host::Node* op = nullptr;
};

TEST_F(RenderCopiesTest, OneSphereAndInstancesOfItAtTheParticlesWhileTheRenderRuns) {
  Set(op, PI_RENDER_RADIUS, 7.0);
  host::Node* tag = host.MakeTag(op, HX_TYPE_TAG_PHONG, nullptr);
  tag->SetName("smooth");
  host::Matrix moved;
  moved.off = {0, 10, 0};
  op->SetLocalMatrix(moved);
  StartRender();

  ASSERT_EQ(Copies().size(), 3u);
  host::Node* sphere = Prototype();
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->type(), HX_TYPE_POLYGON);
  EXPECT_EQ(sphere->data().GetInt32(host::HX_PRIMITIVE_TYPE), HX_TYPE_SPHERE);
  EXPECT_EQ(sphere->data().GetInt32(HX_SPHERE_SEGMENTS), 24);
  for (const HxVector& p : sphere->points()) EXPECT_NEAR(Distance(p, {0, 0, 0}), 7.0, 1e-9);
  ASSERT_EQ(sphere->Tags().size(), 1u);  // the importer's tags
  EXPECT_EQ(sphere->Tags().front()->name(), "smooth");
  int instances = 0;
  for (host::Node* child : Copies()) {
    EXPECT_NEAR(child->GlobalMatrix().off.y, 10.0, 1e-9);  // world positions of the particles
    if (child->type() != HX_TYPE_RENDER_INSTANCE) continue;
    ++instances;
    EXPECT_EQ(child->data().GetLink(HX_INSTANCE_LINK), sphere);
    EXPECT_TRUE(child->data().GetBool(HX_INSTANCE_RENDER));
    EXPECT_FALSE(child->data().Has(PI_INSTANCE_COLOR));  // no particle material
  }
  EXPECT_EQ(instances, 2);
  for (double x : {0.0, 100.0, 200.0}) EXPECT_NE(CopyAt(x), nullptr);

  // A second build during the render replaces them; the end of the render removes them.
  EvaluateAt(11);
  EXPECT_EQ(Copies().size(), 3u);
  EndRender();
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(op->data().GetBool(PI_RENDERING, true));
  EvaluateAt(10);
  EXPECT_TRUE(Copies().empty());
}

TEST_F(RenderCopiesTest, ShapesAndLinkedObjects) {
  host::Node* cube = host.Alloc(HX_TYPE_POLYGON);
  cube->SetName("cube");
  doc.InsertLast(cube);
  host::Node* part = host.Alloc(HX_TYPE_POLYGON);
  doc.InsertLast(part, cube);
  host::Node* other = host.Alloc(kImporter);
  doc.InsertLast(other);
  host::Node* holder = host.Alloc(HX_TYPE_POLYGON);  // the importer goes below it
  doc.InsertLast(holder);
  doc.InsertLast(op, holder);

  struct Case {
    std::int32_t shape;
    host::Node* link;
    std::size_t copies;
    std::int32_t primitive;  // of the prototype, 0 for a copy of the link
  };
  const Case cases[] = {
      {0, nullptr, 3, HX_TYPE_DISC},
      {2, nullptr, 3, HX_TYPE_DISC},
      {5, nullptr, 0, 0},
      {99, nullptr, 0, 0},
      {10, nullptr, 0, 0},
      {10, cube, 3, 0},
      {10, op, 0, 0},
      {10, other, 0, 0},
      {10, holder, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    op->data().SetInt32(PI_RENDER_SHAPE, c.shape);
    op->data().SetLink(PI_RENDER_OBJECT, c.link);
    host.ClearMessages();
    StartRender();
    ASSERT_EQ(Copies().size(), c.copies);
    if (c.copies > 0 && c.primitive != 0) {
      EXPECT_EQ(Prototype()->data().GetInt32(host::HX_PRIMITIVE_TYPE), c.primitive);
    }
    if (c.link == cube) {
      EXPECT_EQ(Prototype()->name(), "cube");
      EXPECT_EQ(Prototype()->Children().size(), 1u);
      EXPECT_NE(Prototype(), cube);
    }
    if (c.link == op || c.link == other || c.link == holder) {
      ASSERT_FALSE(host.consoleLines().empty());
      EXPECT_NE(host.consoleLines().back().find("holds a particle importer"), std::string::npos);
    }
    EndRender();
  }
  EXPECT_EQ(cube->Children().size(), 1u);  // the linked object is untouched
  EXPECT_NE(system().FindGroup("HX_fluid"), nullptr);
}

TEST_F(RenderCopiesTest, DiscsTurnToFaceTheCameraAndEveryCopyTakesTheTurn) {
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  doc.InsertLast(camera);
  camera->SetRotation({0.3, 0.2, 0.1});
  doc.view().SetSceneCamera(camera);
  op->data().SetReal(PI_RENDER_RADIUS, 7.0);
  // The turn a disc takes: the camera's heading and bank, its pitch plus a quarter turn.
  host::Node* turned = host.Alloc(HX_TYPE_POLYGON);
  turned->SetRotation({0.3, 0.2 + std::numbers::pi / 2, 0.1});
  const host::Matrix expected = turned->GlobalMatrix();
  struct Case {
    std::int32_t shape;
    double radius;
  };
  for (const Case c : {Case{0, 1.0}, Case{2, 7.0}}) {
    SCOPED_TRACE(c.shape);
    op->data().SetInt32(PI_RENDER_SHAPE, c.shape);
    StartRender();
    ASSERT_EQ(Copies().size(), 3u);
    EXPECT_EQ(Prototype()->data().GetReal(HX_DISC_OUTER_RADIUS), c.radius);
    for (host::Node* copy : Copies()) {
      const host::Matrix m = copy->GlobalMatrix();
      ExpectNear(m.v1, expected.v1, 1e-9);
      ExpectNear(m.v2, expected.v2, 1e-9);
      ExpectNear(m.v3, expected.v3, 1e-9);
    }
    EndRender();
  }
  host.Free(turned);
}

TEST_F(RenderCopiesTest, CopiesTakeTheirParticlesColoursThroughTheMaterial) {
  host::Node* shader = MaterialShader();
  ASSERT_NE(shader, nullptr);
  doc.firstMaterial()->data().SetVector(HX_MATERIAL_COLOR, {0.1, 0.2, 0.3});
  StartRender();
  for (double x : {0.0, 100.0, 200.0}) ExpectNear(ColorAt(x), {0.1, 0.2, 0.3});  // no property
  EndRender();

  Set(op, PI_COLOR_PROPERTY, 1);  // by speed, the range taken from the frame
  StartRender();
  ExpectNear(ColorAt(0), {0, 0, 1});
  ExpectNear(ColorAt(200), {1, 0, 0});
  // The render pass shades each copy with its own colour.
  for (const host::RenderSample& sample : host::RenderPass(host, doc).Samples()) {
    host::Node* shown = sample.instance ? sample.instance : sample.object;
    ExpectNear(sample.color, shown->data().GetVector(PI_INSTANCE_COLOR));
  }
  EndRender();

  // The shader's own settings: by temperature over the frame's own range.
  shader->data().SetBool(PS_USE_IMPORTER, false);
  shader->data().SetInt32(PS_PROPERTY, 13);
  op->data().SetBool(PI_AUTO_RANGE, false);  // the importer's range is not used then
  StartRender();
  ExpectNear(ColorAt(0), {0, 0, 1});
  ExpectNear(ColorAt(100), {0.5, 0, 0.5});
  ExpectNear(ColorAt(200), {1, 0, 0});
  EndRender();
}

TEST_F(RenderCopiesTest, WithIdentityMatchingEachCopyTakesItsOwnParticlesColour) {
  WriteFrame(12, {Hot(3, 2, 3, 30), Hot(1, 0, 1, 10), Hot(2, 1, 2, 20)});  // another order
  Set(op, PI_LAST_FRAME, 12);
  Set(op, PI_MATCH_IDS, true);
  MaterialShader()->data().SetBool(PS_USE_IMPORTER, false);
  doc.firstMaterial()->data().GetLink(HX_MATERIAL_COLOR_SHADER)->data().SetInt32(PS_PROPERTY, 13);
  // The host "id" channel holds the file id, a custom value or zero: the colour follows the
  // file id whatever it holds.
  struct Case {
    std::int32_t idMode;
    std::int32_t idValue;
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 0}}) {
    SCOPED_TRACE(c.idMode);
    Set(op, PI_ID_MODE, c.idMode);
    Set(op, PI_ID_VALUE, c.idValue);
    EvaluateAt(10);
    StartRender(12);
    ASSERT_EQ(Copies().size(), 3u);
    ExpectNear(ColorAt(0), {0, 0, 1});  // the coldest wherever it sits in the group
    ExpectNear(ColorAt(100), {0.5, 0, 0.5});
    ExpectNear(ColorAt(200), {1, 0, 0});
    EndRender();
  }
}

TEST_F(RenderCopiesTest, WithIdentityMatchingIdsOfOneLowWordTakeTheirOwnColours) {
  // 2^32 + 1 and 1 share their low word; each copy still takes its own particle's colour.
  std::vector<BinParticle> frame = {Hot(4294967297, 2, 3, 30), Hot(1, 0, 1, 10), Hot(2, 1, 2, 20)};
  for (BinParticle& p : frame) p.age = 0.0f;  // within the life span whatever the id
  WriteFrame(12, frame);
  Set(op, PI_LAST_FRAME, 12);
  Set(op, PI_MATCH_IDS, true);
  MaterialShader()->data().SetBool(PS_USE_IMPORTER, false);
  doc.firstMaterial()->data().GetLink(HX_MATERIAL_COLOR_SHADER)->data().SetInt32(PS_PROPERTY, 13);
  StartRender(12);
  ASSERT_EQ(Copies().size(), 3u);
  ExpectNear(ColorAt(0), {0, 0, 1});
  ExpectNear(ColorAt(100), {0.5, 0, 0.5});
  ExpectNear(ColorAt(200), {1, 0, 0});
  EndRender();
}

TEST_F(RenderCopiesTest, CopiesTheHostFreedAreNotFreedAgain) {
  StartRender();
  ASSERT_EQ(Copies().size(), 3u);
  host.Free(Copies().back());  // the user deletes one, or the host drops it
  host.Free(Prototype());
  EvaluateAt(11);  // the next build frees what is left and builds anew
  EXPECT_EQ(Copies().size(), 3u);
  host.Free(Copies().front());
  EndRender();
  EXPECT_TRUE(Copies().empty());

  StartRender();
  host.Free(op);  // freeing the importer mid-render frees its copies with it
  op = nullptr;
  EXPECT_TRUE(doc.Objects().empty());
}

TEST_F(RenderCopiesTest, ACopyOfTheImporterMadeDuringTheRenderBuildsOnlyItsOwnCopies) {
  StartRender();
  ASSERT_EQ(Copies().size(), 3u);
  host::Node* twin = host.Copy(op);  // the user duplicates the importer mid-render
  ASSERT_NE(twin, nullptr);
  EXPECT_TRUE(twin->Children().empty());  // the original's copies stay the original's
  twin->SetName("HX_fluid copy");         // its own particle group, named after it
  doc.InsertLast(twin);
  EvaluateAt(11);
  EXPECT_EQ(Copies().size(), 3u);
  EXPECT_EQ(twin->Children().size(), 3u);
  EXPECT_EQ(host::RenderPass(host, doc).Samples().size(), 6u);  // each particle once per importer
  EndRender();
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(twin->Children().empty());

  // A copy held outside any document, made and freed during the render, leaves no object.
  StartRender();
  host::Node* held = host.Copy(op);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->Children().empty());
  host.Free(held);
  EndRender();
  EXPECT_TRUE(Copies().empty());
  EXPECT_EQ(doc.Objects().size(), 2u);

  // So does the importer inside a copy of the object that holds it.
  host::Node* holder = host.Alloc(HX_TYPE_POLYGON);
  doc.InsertLast(holder);
  doc.InsertLast(op, holder);
  StartRender();
  ASSERT_EQ(Copies().size(), 3u);
  host::Node* holderCopy = host.Copy(holder);
  ASSERT_NE(holderCopy, nullptr);
  ASSERT_EQ(holderCopy->Children().size(), 1u);
  EXPECT_TRUE(holderCopy->Children().front()->Children().empty());
  host.Free(holderCopy);
  EndRender();
  EXPECT_TRUE(Copies().empty());
}

TEST_F(RenderCopiesTest, ARefusedInstanceStopsTheBuildAndSaysSo) {
  host.RefuseAllocation(HX_TYPE_RENDER_INSTANCE);
  StartRender();
  EXPECT_EQ(Copies().size(), 1u);  // the prototype only
  ASSERT_FALSE(host.consoleLines().empty());
  EXPECT_NE(host.consoleLines().back().find("render instance 2 of 3 could not be made"),
            std::string::npos)
      << host.consoleLines().back();
  EndRender();
  EXPECT_TRUE(Copies().empty());
}

TEST_F(RenderCopiesTest, ADrawAfterARenderAtAnotherFrameDrawsItsOwnFrame) {
  Set(op, PI_DISPLAY, 1);
  MaterialShader();
  Set(op, PI_COLOR_PROPERTY, 1);
  StartRender(11);
  EndRender();
  EvaluateAt(10);
  doc.view().ClearRecording();
  host::DrawDocument(doc, doc.view());
  ASSERT_EQ(doc.view().recording().points.size(), 3u);
  EXPECT_NEAR(doc.view().recording().points[0].position.x, 0.0, 1e-3);  // frame 10's
}

}  // namespace
}  // namespace hyxel::testing
