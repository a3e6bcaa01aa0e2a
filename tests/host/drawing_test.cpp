// The host's drawing and gradient services: views record what is drawn, in order, and
// gradients blend their knots.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/gradient.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/view.h"

namespace hyxel::host {
namespace {

// Checks the two services that produce pictures. Drawing calls on a view are appended to the
// recording of its document, and each one is recorded with the matrix and pen in force at that
// moment, so the order of calls decides what a later point or line looks like. Gradients take a
// different path: knots are prepared into a render object, evaluated at positions and then
// released.
TEST(DrawingTest, AViewRecordsEveryCallInOrder) {
  Host host;
  Document& document = host.NewDocument();
  const HxDrawService& draw = *InterfaceTable().draw;
  HxView* view = draw.active_view(reinterpret_cast<HxDocument*>(&document));
  ASSERT_EQ(view, reinterpret_cast<HxView*>(&document.view()));
  EXPECT_EQ(draw.get_parameter(view, HX_VIEW_DRAW_MODE), HX_VIEW_DRAWING_NORMAL);

  Matrix moved;
  moved.off = {5, 0, 0};
  draw.set_matrix(view, moved);
  // The reset comes after the matrix on purpose: the line drawn later must still have the offset
  // 5, so resetting the view does not drop the matrix.
  draw.reset(view, 0);
  draw.set_pen(view, {1, 0, 0});
  const HxVector points[2] = {{1, 2, 3}, {4, 5, 6}};
  // Three floats make one colour, so the first point is green and the second blue.
  const float colors[6] = {0, 1, 0, 0, 0, 1};
  draw.draw_points(view, points, 2, colors, 3, nullptr);
  draw.draw_points(view, points, 1, nullptr, 0, nullptr);
  draw.draw_line(view, {0, 0, 0}, {1, 1, 1}, 1);

  const DrawRecording& r = document.view().recording();
  // Setting the matrix, resetting and choosing the pen are recorded as calls too, which makes six
  // together with the two point calls and the line.
  ASSERT_EQ(r.calls.size(), 6u);
  const DrawKind kinds[] = {DrawKind::kMatrix, DrawKind::kReset,  DrawKind::kPen,
                            DrawKind::kPoints, DrawKind::kPoints, DrawKind::kLine};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.calls[i].kind, kinds[i]) << i;
  // Points from all calls lie in one array: two from the first call and one from the second, so
  // index 2 is the point without its own colour.
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.points[1].position.y, 5.0);
  EXPECT_EQ(r.points[1].color, (Color{0, 0, 1}));
  EXPECT_EQ(r.points[2].color, (Color{1, 0, 0}));  // the pen colour without own colours
  EXPECT_EQ(r.DrawingMatrix(r.calls[5]).off.x, 5.0);
  EXPECT_EQ(r.calls[5].color, (Color{1, 0, 0}));

  EXPECT_EQ(draw.scene_camera(view), nullptr);
  Node* camera = host.Alloc(HX_TYPE_CAMERA);
  document.InsertLast(camera);
  document.view().SetSceneCamera(camera);
  EXPECT_EQ(draw.scene_camera(view), reinterpret_cast<HxNode*>(camera));
  host.Free(camera);
  // The view was told about the camera only once, so freeing the node has to clear the view's
  // reference as well.
  EXPECT_EQ(draw.scene_camera(view), nullptr);  // never dangles
  EXPECT_NE(draw.editor_camera(view), nullptr);
}

TEST(DrawingTest, GradientsBlendTheirKnots) {
  const HxGradientService& service = *InterfaceTable().gradient;
  const HxGradientKnot knots[] = {{{1, 0, 0}, 1.0, 1.0, 0.5, 0},  // out of order on purpose
                                  {{0, 0, 1}, 1.0, 0.0, 0.5, 0},
                                  {{0, 1, 0}, 0.5, 0.5, 0.25, 0}};
  // The knots arrive at positions 1, 0 and 0.5, and the results below are right only if they are
  // put in order first.
  HxGradientRender* gradient = service.prepare(knots, 3, nullptr);
  ASSERT_NE(gradient, nullptr);
  struct Case {
    double position;
    HxVector color;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Between 0.5 and 1 the middle colour sits at 0.25 of the way (the bias of the left knot).
  const double u = std::pow(0.5, std::log(0.5) / std::log(0.25));
  // Positions outside 0 to 1 take the colour of the nearest end, and NaN takes the first knot. At
  // 0.25 the bias of 0.5 leaves the blend linear: half of the blue and half of the green that is
  // already at half brightness.
  const Case cases[] = {
      {-1.0, {0, 0, 1}},
      {0.0, {0, 0, 1}},
      {0.25, {0, 0.25, 0.5}},
      {0.5, {0, 0.5, 0}},
      {0.75, {u, 0.5 * (1 - u), 0}},
      {1.0, {1, 0, 0}},
      {2.0, {1, 0, 0}},
      {nan, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const HxVector v = service.evaluate(gradient, c.position);
    EXPECT_NEAR(v.x, c.color.x, 1e-12);
    EXPECT_NEAR(v.y, c.color.y, 1e-12);
    EXPECT_NEAR(v.z, c.color.z, 1e-12);
  }
  service.release(gradient);
  // Without knots there is no gradient, so the answer is null and there is nothing to release.
  EXPECT_EQ(service.prepare(knots, 0, nullptr), nullptr);
}

}  // namespace
}  // namespace hyxel::host
