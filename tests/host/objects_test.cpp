/*
 * Checks how the host turns positions, angles and scales into matrices and back, and how objects
 * keep those values when edited through the service tables. The first tests call the matrix
 * functions directly. The later ones build a Host and a document, allocate nodes and edit them
 * through tables that take opaque handles, then read the results through the tables or straight
 * from the host's classes. Both views share one node or document, so a change made through one
 * must show in the other. A node that is not inserted into the document is freed by its test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/host.h"
#include "host/interface_table.h"
#include "host/transform.h"

namespace hyxel::host {
namespace {

// The tables take opaque handles while the host works with its own classes. The cast relabels the
// same address, so a handle can be cast back and compared with the node.
HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}
HxDocument* H(Document* document) {
  return reinterpret_cast<HxDocument*>(document);
}

// Angles are compared as plain numbers, with no wrapping by a full turn, so expected angles must
// lie in the range the code returns.
void ExpectNear(const HxVector& a, const HxVector& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

constexpr double kPi = std::numbers::pi;

TEST(TransformTest, EachAngleTurnsAboutItsOwnAxis) {
  // Heading turns about Y, pitch about X, bank about Z (a right-handed quarter turn each).
  const struct {
    HxVector rotation;
    HxVector x, y, z;
  } cases[] = {
      {{kPi / 2, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{0, kPi / 2, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, kPi / 2}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    // Heading pi/2 takes X to -Z and Z to X. The cosine of pi/2 comes out near 6e-17 rather than
    // 0, so the axes need a tolerance.
    const Matrix m = ComposeMatrix({1, 2, 3}, c.rotation, {1, 1, 1});
    ExpectNear(m.v1, c.x);
    ExpectNear(m.v2, c.y);
    ExpectNear(m.v3, c.z);
    ExpectNear(m.off, {1, 2, 3});
  }
}

TEST(TransformTest, RotationAndScaleComeBackFromTheMatrix) {
  // Headings and banks stay within a half turn and pitches within a quarter turn (-1.5 is just
  // inside -1.571). Beyond that, another triple describes the same matrix and r would not come
  // back.
  const HxVector rotations[] = {{0.3, -0.4, 1.2}, {-2.5, 1.0, -3.0}, {0, 0, 0}, {3.0, -1.5, 0.1}};
  for (const HxVector& r : rotations) {
    const Matrix m = ComposeMatrix({0, 0, 0}, r, {2, 0.5, 3});
    ExpectNear(RotationOf(m), r, 1e-9);
    ExpectNear(ScaleOf(m), {2, 0.5, 3}, 1e-12);
  }
  // Pitch at a quarter turn: heading and bank turn about the same axis; the heading takes it.
  const Matrix gimbal = ComposeMatrix({0, 0, 0}, {0.7, kPi / 2, 0}, {1, 1, 1});
  // The sine is flat near a quarter turn: an error of 1e-16 in it can move the angle by about
  // 1e-8, more than the default tolerance allows.
  ExpectNear(RotationOf(gimbal), {0.7, kPi / 2, 0}, 1e-6);
}

TEST(ObjectServiceTest, RotationAndScaleStayWithTheMatrix) {
  Host host;
  Document& document = host.NewDocument();
  const HxObjectService& s = *InterfaceTable().objects;
  const HxNodeService& n = *InterfaceTable().node;
  Node* op = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(op);
  n.set_position(H(op), {5, 6, 7});
  s.set_rotation(H(op), {0.5, 0.25, -0.75});
  s.set_scale(H(op), {2, 2, 4});
  // Setting them rebuilds the matrix around the position.
  const Matrix expected = ComposeMatrix({5, 6, 7}, {0.5, 0.25, -0.75}, {2, 2, 4});
  const HxMatrix m = n.get_local_matrix(H(op));
  ExpectNear(m.off, expected.off);
  ExpectNear(m.v1, expected.v1);
  ExpectNear(m.v3, expected.v3);
  ExpectNear(s.get_rotation(H(op)), {0.5, 0.25, -0.75});
  ExpectNear(s.get_scale(H(op)), {2, 2, 4});
  // A rotation beyond a half turn is kept as given while only the position changes.
  s.set_rotation(H(op), {4.0, 0, 0});
  // Deriving the angle from the matrix here would give 4 - 2 pi, about -2.283, so 4.0 shows that
  // the stored rotation was used.
  n.set_position(H(op), {1, 1, 1});
  ExpectNear(s.get_rotation(H(op)), {4.0, 0, 0});
  // Setting the matrix derives them again.
  n.set_local_matrix(H(op), ComposeMatrix({0, 0, 0}, {-1, 0.5, 0.2}, {3, 1, 1}));
  ExpectNear(s.get_rotation(H(op)), {-1, 0.5, 0.2});
  ExpectNear(s.get_scale(H(op)), {3, 1, 1});
  // A copy keeps the own rotation.
  Node* copy = host.Copy(op);
  ExpectNear(s.get_rotation(H(copy)), {-1, 0.5, 0.2});
  // The copy was not inserted into the document, so the test frees it, while op stays with the
  // document.
  host.Free(copy);
}

TEST(ObjectServiceTest, TypesInheritAndCamerasStartWithALens) {
  Host host;
  Document& document = host.NewDocument();
  const HxObjectService& s = *InterfaceTable().objects;
  Node* polygon = host.Alloc(HX_TYPE_POLYGON);
  Node* camera = host.Alloc(HX_TYPE_CAMERA);
  EXPECT_TRUE(s.is_instance_of(H(polygon), HX_TYPE_POINT_OBJECT));
  EXPECT_TRUE(s.is_instance_of(H(polygon), HX_TYPE_POLYGON));
  EXPECT_FALSE(s.is_instance_of(H(camera), HX_TYPE_POINT_OBJECT));
  EXPECT_FALSE(s.is_instance_of(nullptr, HX_TYPE_POLYGON));

  EXPECT_DOUBLE_EQ(camera->data().GetReal(HX_CAMERA_FOCAL_LENGTH), 36.0);
  EXPECT_DOUBLE_EQ(camera->data().GetReal(HX_CAMERA_APERTURE_WIDTH), 36.0);
  // The second argument is the fallback for an absent entry. With true as the fallback, a false
  // answer proves that the entry is stored.
  EXPECT_FALSE(camera->data().GetBool(HX_CAMERA_NEAR_CLIP_ENABLED, true));
  EXPECT_FALSE(camera->data().GetBool(HX_CAMERA_FAR_CLIP_ENABLED, true));
  EXPECT_EQ(camera->data().Type(HX_OBJECT_COLOR), HX_VALUE_VECTOR);
  EXPECT_EQ(camera->dirty(), 0);  // defaults are no change
  host.Free(polygon);
  host.Free(camera);
  (void)document;
}

TEST(ObjectServiceTest, CreatesObjectsFirstAtTheTopAndKeepsTheDocumentsRanges) {
  Host host;
  Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  const HxObjectService& s = *InterfaceTable().objects;
  Node* existing = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(existing);
  HxNode* made = s.create_object(H(&document), HX_TYPE_CAMERA);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(document.firstObject(), reinterpret_cast<Node*>(made));
  EXPECT_EQ(document.firstObject()->next(), existing);
  EXPECT_EQ(s.create_object(H(&document), 424242), nullptr);  // no such type
  EXPECT_EQ(s.create_object(nullptr, HX_TYPE_CAMERA), nullptr);

  char name[64];
  EXPECT_GT(s.get_document_name(H(&document), name, sizeof name), 0);
  s.set_document_name(H(&document), "shot 12");
  // The length counts the 7 characters of "shot 12" without the terminating zero.
  EXPECT_EQ(s.get_document_name(H(&document), name, sizeof name), 7);
  EXPECT_STREQ(name, "shot 12");

  // A new document previews its whole range; each end is set on its own.
  EXPECT_EQ(s.get_preview_max_time(H(&document)).numerator, document.maxTime().numerator);
  // Four different numerators make a mixed-up setter visible. At 25 per second the range is -0.4 s
  // to 2 s, with the preview from 0.2 s to 1.6 s inside it.
  s.set_min_time(H(&document), {-10, 25});
  s.set_max_time(H(&document), {50, 25});
  s.set_preview_min_time(H(&document), {5, 25});
  s.set_preview_max_time(H(&document), {40, 25});
  EXPECT_EQ(document.minTime().numerator, -10);
  EXPECT_EQ(document.maxTime().numerator, 50);
  EXPECT_EQ(s.get_preview_min_time(H(&document)).numerator, 5);
  EXPECT_EQ(s.get_preview_max_time(H(&document)).numerator, 40);

  // Creating an object, renaming and setting the ranges above did not count as changes; the
  // explicit calls below do.
  EXPECT_EQ(document.changeCount(), 0);
  s.document_changed(H(&document));
  s.document_changed(H(&document));
  EXPECT_EQ(document.changeCount(), 2);
}

}  // namespace
}  // namespace hyxel::host
