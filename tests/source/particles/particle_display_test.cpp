// The particle importer's viewport drawing, through the host's draw pass: points, circles
// and the bounding box in object space, colours by a property through the gradient, the found
// range, when it draws at all, and the frame it draws when the cache has moved on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host/view.h"
#include "source/particles/particle_importer_ids.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

BinParticle At(std::int64_t id, float x, float y, float z) {
  BinParticle p = MakeBinParticle(id);
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  return p;
}

BinParticle Moving(std::int64_t id, float speed) {
  BinParticle p = At(id, static_cast<float>(id), 0, 0);
  p.velocity[0] = speed;
  p.velocity[1] = p.velocity[2] = 0.0f;
  return p;
}

class ParticleDisplayTest : public ImporterTest {
 protected:
  host::View& view() { return doc.view(); }
  const host::DrawRecording& recording() { return doc.view().recording(); }

  // An importer of `path`, whose name has five frame digits (a lone file gives away fewer).
  host::Node* Importer(const std::string& path) {
    host::Node* op = AddImporter(path);
    Set(op, PI_FRAME_DIGITS, 5);
    return op;
  }
  // Shows `path` with the display mode and evaluates at `frame`.
  host::Node* Shown(const std::string& path, std::int32_t display, std::int32_t frame = 10) {
    host::Node* op = Importer(path);
    Set(op, PI_DISPLAY, display);
    EvaluateAt(frame);
    return op;
  }
  std::vector<host::DrawAnswer> Draw(std::int32_t pass = HX_DRAW_PASS_OBJECT) {
    view().ClearRecording();
    return host::DrawDocument(doc, view(), pass);
  }
  std::vector<const host::DrawCall*> Calls(host::DrawKind kind) {
    std::vector<const host::DrawCall*> calls;
    for (const host::DrawCall& call : recording().calls) {
      if (call.kind == kind) calls.push_back(&call);
    }
    return calls;
  }
};

TEST_F(ParticleDisplayTest, PointsAreTheLoadedParticlesInObjectSpaceColouredBySpeed) {
  std::vector<BinParticle> particles;
  for (std::int64_t id = 1; id <= 8; ++id) particles.push_back(Moving(id, 1.0f + 0.1f * id));
  host::Node* op = Importer(WriteFrame(10, particles));
  Set(op, PI_DISPLAY, 1);
  Set(op, PI_COLOR_PROPERTY, 1);  // velocity: the squared speed
  Set(op, PI_SCALE, 2.0);
  host::Matrix moved;
  moved.off = {0, 50, 0};
  op->SetLocalMatrix(moved);
  EvaluateAt(10);

  ASSERT_EQ(Draw().front().answer, HX_DRAW_DRAWN);
  ASSERT_EQ(recording().points.size(), 8u);
  ASSERT_FALSE(Calls(host::DrawKind::kPoints).empty());
  EXPECT_EQ(recording().DrawingMatrix(*Calls(host::DrawKind::kPoints).front()).off.y, 50.0);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(recording().points[i].position.x, 200.0 * (i + 1), 1e-3);  // 100 x 2 x file
  }
  EXPECT_EQ(recording().points.front().color, (host::Color{0, 0, 1}));  // slowest: blue
  EXPECT_EQ(recording().points.back().color, (host::Color{1, 0, 0}));   // fastest: red
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MIN), 1.1 * 1.1, 1e-5);
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MAX), 1.8 * 1.8, 1e-5);

  // A manual range: everything at or below its start is blue, at or above its end red.
  op->data().SetBool(PI_AUTO_RANGE, false);
  op->data().SetReal(PI_RANGE_MIN, 2.0);
  op->data().SetReal(PI_RANGE_MAX, 2.5);
  Draw();
  EXPECT_EQ(recording().points[2].color, (host::Color{0, 0, 1}));  // 1.3^2 < 2
  EXPECT_EQ(recording().points[5].color, (host::Color{1, 0, 0}));  // 1.6^2 > 2.5
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MAX), 1.8 * 1.8, 1e-5);  // still the frame's

  // Half the particles at 50 percent.
  Set(op, PI_LOAD_PERCENT, 50.0);
  EvaluateAt(10);
  Draw();
  EXPECT_EQ(recording().points.size(), 4u);
}

TEST_F(ParticleDisplayTest, RangesBeyondAMillionAndValuesThatAreNotNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Squared speeds of 1.6e9 and 2.5e9: the minimum is the smallest of them, not 0.
  host::Node* op =
      Importer(WriteFrame(10, {Moving(1, 40000.0f), Moving(2, 50000.0f), Moving(3, nan)}));
  Set(op, PI_DISPLAY, 1);
  Set(op, PI_COLOR_PROPERTY, 1);
  EvaluateAt(10);
  Draw();
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MIN), 1.6e9, 1e3);
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MAX), 2.5e9, 1e3);
  ASSERT_EQ(recording().points.size(), 3u);
  EXPECT_EQ(recording().points[0].color, (host::Color{0, 0, 1}));
  EXPECT_EQ(recording().points[1].color, (host::Color{1, 0, 0}));
  EXPECT_EQ(recording().points[2].color, (host::Color{0, 0, 1}));  // not a number: the start

  // Equal values: an empty range, every particle takes the end colour.
  Pick(op, WriteFrame(10, {Moving(1, 3.0f), Moving(2, 3.0f)}, "same_"));
  Set(op, PI_FRAME_DIGITS, 5);
  EvaluateAt(10);
  Draw();
  ASSERT_EQ(recording().points.size(), 2u);
  EXPECT_EQ(recording().points[0].color, (host::Color{1, 0, 0}));
}

TEST_F(ParticleDisplayTest, AMissingFrameDrawsNothingAndShowsAnEmptyRange) {
  host::Node* op = Importer(WriteFrame(10, {Moving(1, 2.0f), Moving(2, 3.0f)}));
  WriteFrame(12, {Moving(1, 2.0f)});  // frame 11 is missing from the sequence
  Set(op, PI_DISPLAY, 1);
  Set(op, PI_COLOR_PROPERTY, 1);
  EvaluateAt(10);
  Draw();
  EXPECT_NEAR(op->data().GetReal(PI_FOUND_MAX), 9.0, 1e-5);
  EvaluateAt(11);
  EXPECT_TRUE(GroupIds().empty());
  ASSERT_EQ(Draw().front().answer, HX_DRAW_DRAWN);
  EXPECT_TRUE(recording().points.empty());
  EXPECT_EQ(op->data().GetReal(PI_FOUND_MIN), 0.0);
  EXPECT_EQ(op->data().GetReal(PI_FOUND_MAX), 0.0);  // not left from frame 10
}

TEST_F(ParticleDisplayTest, TheBoundingBoxIsItsTwelveEdgesInWhite) {
  Shown(WriteFrame(10, {At(1, 0, 0, 0), At(2, 1, 2, 3), At(3, -1, 0, 2)}), 3);
  Draw();
  const std::vector<const host::DrawCall*> lines = Calls(host::DrawKind::kLine);
  // Corner i has the largest x when bit 0 is set, y for bit 1, z for bit 2: an edge joins
  // the two corners that differ in one bit, so each of the twelve comes once.
  const auto corner = [](const HxVector& p) {
    const auto at = [](double v, double lo, double hi) {
      return std::abs(v - lo) < 1e-3 ? 0 : std::abs(v - hi) < 1e-3 ? 1 : -100;
    };
    return at(p.x, -100, 100) + 2 * at(p.y, 0, 200) + 4 * at(p.z, 0, 300);
  };
  std::vector<std::pair<int, int>> edges;
  for (const host::DrawCall* line : lines) {
    EXPECT_EQ(line->color, (host::Color{255, 255, 255}));
    EXPECT_EQ(line->value, 1);
    const int a = corner(line->a), b = corner(line->b);
    ASSERT_GE(std::min(a, b), 0) << "an end off the box's corners";
    edges.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::vector<std::pair<int, int>> expected;
  for (int a = 0; a < 8; ++a) {
    for (int bit : {1, 2, 4}) {
      if ((a & bit) == 0) expected.emplace_back(a, a | bit);
    }
  }
  std::sort(edges.begin(), edges.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(edges, expected);
}

TEST_F(ParticleDisplayTest, ASecondDrawAtTheSameFrameReusesItsFrameWithoutALookup) {
  WriteFrame(9, {At(1, 5, 0, 0), At(2, 6, 0, 0), At(3, 7, 0, 0)});
  host::Node* op = Shown(WriteFrame(10, {At(1, 1, 0, 0), At(2, 2, 0, 0)}), 1);
  Draw();
  ASSERT_EQ(recording().points.size(), 2u);
  // An offset takes effect at the next lookup, without a reset of the cache: a lookup would
  // now find file frame 9. The draw at the same frame keeps the frame it drew.
  Set(op, PI_FRAME_OFFSET, 1);
  Draw();
  ASSERT_EQ(recording().points.size(), 2u);
  EXPECT_NEAR(recording().points[1].position.x, 200.0, 1e-3);
  // The evaluation loads file frame 9; the draw follows.
  EvaluateAt(10);
  Draw();
  ASSERT_EQ(recording().points.size(), 3u);
  EXPECT_NEAR(recording().points[0].position.x, 500.0, 1e-3);
}

TEST_F(ParticleDisplayTest, CirclesLieInTheirPlaneOrFaceTheCamera) {
  host::Node* op = Shown(WriteFrame(10, {At(1, 1, 2, 3)}), 2);
  Set(op, PI_CIRCLE_RADIUS, 0.02);  // 2 host units
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  doc.InsertLast(camera);
  host::Matrix turned;  // looking down -X: its axes are (0,0,-1), (0,1,0), (1,0,0)
  turned.v1 = {0, 0, -1};
  turned.v3 = {1, 0, 0};
  camera->SetLocalMatrix(turned);
  view().SetSceneCamera(camera);

  struct Case {
    std::int32_t plane;
    HxVector v1, v2;
  };
  const Case cases[] = {
      {1, {2, 0, 0}, {0, 2, 0}},  {2, {0, 2, 0}, {0, 0, 2}}, {3, {2, 0, 0}, {0, 0, 2}},
      {0, {0, 0, -2}, {0, 2, 0}}, {7, {1, 0, 0}, {0, 1, 0}},  // not a plane: the identity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    op->data().SetInt32(PI_CIRCLE_PLANE, c.plane);
    Draw();
    const std::vector<const host::DrawCall*> circles = Calls(host::DrawKind::kCircle);
    ASSERT_EQ(circles.size(), 1u);
    ExpectNear(circles[0]->matrix.off, {100, 200, 300});
    ExpectNear(circles[0]->matrix.v1, c.v1);
    ExpectNear(circles[0]->matrix.v2, c.v2);
  }

  // A rotated importer: the circle, drawn in the object's space, still faces the camera.
  host::Matrix rotated;  // a quarter turn about Y
  rotated.v1 = {0, 0, -1};
  rotated.v3 = {1, 0, 0};
  op->SetLocalMatrix(rotated);
  op->data().SetInt32(PI_CIRCLE_PLANE, 0);
  Draw();
  const host::DrawCall* circle = Calls(host::DrawKind::kCircle).front();
  const host::Matrix drawing = recording().DrawingMatrix(*circle);
  const HxVector worldV1 = host::Transform(drawing, circle->matrix.v1);
  const HxVector origin = host::Transform(drawing, {0, 0, 0});
  ExpectNear({worldV1.x - origin.x, worldV1.y - origin.y, worldV1.z - origin.z}, {0, 0, -2});
  // A turned importer at twice the size: circles facing the camera grow with it as the
  // circles of a fixed plane do, and still face the camera.
  host::Matrix doubled;
  doubled.v1 = {0, 0, -2};
  doubled.v2 = {0, 2, 0};
  doubled.v3 = {2, 0, 0};
  op->SetLocalMatrix(doubled);
  const auto worldAxes = [&](std::int32_t plane) {
    op->data().SetInt32(PI_CIRCLE_PLANE, plane);
    Draw();
    const host::DrawCall* drawn = Calls(host::DrawKind::kCircle).front();
    const host::Matrix m = recording().DrawingMatrix(*drawn);
    const HxVector o = host::Transform(m, drawn->matrix.off);
    const HxVector a = host::Transform(m, host::Add(drawn->matrix.off, drawn->matrix.v1));
    const HxVector b = host::Transform(m, host::Add(drawn->matrix.off, drawn->matrix.v2));
    return std::pair<HxVector, HxVector>{{a.x - o.x, a.y - o.y, a.z - o.z},
                                         {b.x - o.x, b.y - o.y, b.z - o.z}};
  };
  const auto [facing1, facing2] = worldAxes(0);
  ExpectNear(facing1, {0, 0, -4});  // the camera's first axis, radius 2 x 2
  ExpectNear(facing2, {0, 4, 0});
  const auto [fixed1, fixed2] = worldAxes(1);
  EXPECT_NEAR(std::hypot(fixed1.x, fixed1.y, fixed1.z), 4.0, 1e-9);
  EXPECT_NEAR(std::hypot(fixed2.x, fixed2.y, fixed2.z), 4.0, 1e-9);
  op->data().SetInt32(PI_CIRCLE_PLANE, 0);
  // Without a scene camera the editor camera's axes count.
  view().SetSceneCamera(nullptr);
  op->SetLocalMatrix(host::Matrix());
  Draw();
  ExpectNear(Calls(host::DrawKind::kCircle).front()->matrix.v1, {2, 0, 0});
}

TEST_F(ParticleDisplayTest, DrawsOnlyInTheObjectPassOfTheNormalViewWithTheGeneratorOn) {
  host::Node* op = Shown(WriteFrame(10, {At(1, 1, 0, 0)}), 1);
  EXPECT_EQ(Draw(HX_DRAW_PASS_HIGHLIGHT).front().answer, HX_DRAW_SKIP);
  view().SetParameter(HX_VIEW_DRAW_MODE, 1);
  EXPECT_EQ(Draw().front().answer, HX_DRAW_SKIP);
  view().SetParameter(HX_VIEW_DRAW_MODE, HX_VIEW_DRAWING_NORMAL);
  EXPECT_EQ(Draw().front().answer, HX_DRAW_DRAWN);
  EXPECT_EQ(recording().points.size(), 1u);

  // Off: nothing drawn, and the next evaluation at the same frame transfers again (it takes
  // a mass written without a change message).
  op->data().SetBool(HX_OBJECT_GENERATOR_ON, false);
  EXPECT_EQ(Draw().front().answer, HX_DRAW_SKIP);
  EXPECT_TRUE(recording().calls.empty());
  op->data().SetInt32(PI_MASS_MODE, 1);
  op->data().SetReal(PI_MASS_VALUE, 7.0);
  op->data().SetBool(HX_OBJECT_GENERATOR_ON, true);
  EvaluateAt(10);
  ASSERT_EQ(GroupParticles().size(), 1u);
  EXPECT_EQ(GroupParticles().front()->mass, 7.0);

  // Display none: drawn, but nothing.
  Set(op, PI_DISPLAY, 0);
  EXPECT_EQ(Draw().front().answer, HX_DRAW_DRAWN);
  EXPECT_TRUE(recording().points.empty());
}

TEST_F(ParticleDisplayTest, CopiesAtDifferentFramesEachDrawTheirOwnFrame) {
  WriteFrame(11, {At(1, 5, 0, 0), At(2, 6, 0, 0)});
  host::Node* op = Shown(WriteFrame(10, {At(1, 1, 0, 0)}), 1);
  host::Document& other = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  host::Node* copy = host.Copy(op);  // shares the frame cache (Current Frame: one slot)
  other.InsertLast(copy);
  other.SetFrame(11);

  for (int round = 0; round < 2; ++round) {
    Draw();  // frame 10 in this document
    ASSERT_EQ(recording().points.size(), 1u);
    EXPECT_NEAR(recording().points[0].position.x, 100.0, 1e-3);
    other.Execute();  // the copy loads frame 11 into the shared cache, freeing frame 10
    other.view().ClearRecording();
    host::DrawDocument(other, other.view());
    ASSERT_EQ(other.view().recording().points.size(), 2u);
    EXPECT_NEAR(other.view().recording().points[1].position.x, 600.0, 1e-3);
  }
}

}  // namespace
}  // namespace hyxel::testing
