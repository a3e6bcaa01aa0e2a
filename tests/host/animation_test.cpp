/*
 * Checks keyframe animation from exact time arithmetic up to whole objects. Times are fractions
 * that curves use to order and find their keys; recording stores an object's present value as a
 * key on the curve of one parameter and component, and running the document's passes with
 * animation writes the interpolated values back. The tests reach objects mostly through the
 * interface table's services and then look at the nodes themselves. A value must therefore be set
 * before its key is recorded, and the frame before the passes run.
 */
#include <gtest/gtest.h>

#include "host/animation.h"
#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// The services take nodes as HxNode handles; the cast changes the type and not the address, so
// ownership stays where it was.
HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}

TEST(AnimationTest, TimesCompareExactlyAcrossDenominators) {
  // 1 * 50 equals 2 * 25, so the two are the same time though neither number matches.
  EXPECT_EQ(CompareTimes({1, 25}, {2, 50}), 0);
  EXPECT_EQ(CompareTimes({1, 25}, {1, 24}), -1);
  EXPECT_EQ(CompareTimes({-1, 25}, {0, 1}), -1);
  EXPECT_EQ(CompareTimes({1, -25}, {0, 1}), -1);  // a negative denominator flips the sign
  // Products beyond 64 bits.
  EXPECT_EQ(CompareTimes({INT64_MAX / 2, 1'000'000'000}, {INT64_MAX / 2 + 1, 1'000'000'000}), -1);
}

TEST(AnimationTest, CurvesKeepKeysInOrderAndInterpolateBetweenThem) {
  Curve curve;
  EXPECT_EQ(curve.Evaluate({0, 1}), 0.0);
  // Add answers the index where the key ends up. The key at 0/25 comes second but goes in front,
  // so it also gets 0 and moves this one to 1.
  EXPECT_EQ(curve.Add({10, 25}, 1.0), 0);
  EXPECT_EQ(curve.Add({0, 25}, -1.0), 0);
  EXPECT_EQ(curve.Add({20, 25}, 5.0), 2);
  EXPECT_EQ(curve.Add({20, 25}, 3.0), 2);  // same time: the value is replaced
  ASSERT_EQ(curve.keys().size(), 3u);
  // Outside the keys the nearest one holds: -5/25 gives -1 and 99/25 gives 3. Between them the
  // value runs in a straight line, so 15/25 is halfway from 1 to 3, which is 2. 2/5 is the key at
  // 10/25.
  const struct {
    HxTime time;
    double value;
  } cases[] = {{{-5, 25}, -1.0}, {{0, 25}, -1.0}, {{5, 25}, 0.0},  {{10, 25}, 1.0},
               {{15, 25}, 2.0},  {{20, 25}, 3.0}, {{99, 25}, 3.0}, {{2, 5}, 1.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(curve.Evaluate(c.time), c.value)
        << c.time.numerator << "/" << c.time.denominator;
  }
  EXPECT_EQ(curve.Find({2, 5}), 1);  // 10/25 by another name
  EXPECT_EQ(curve.Find({11, 25}), -1);
  EXPECT_TRUE(curve.Delete(1));
  // Two keys are left after the first deletion, so index 2, valid until then, is now past the end.
  EXPECT_FALSE(curve.Delete(2));
  EXPECT_DOUBLE_EQ(curve.Evaluate({10, 25}), 1.0);  // now halfway from -1 to 3
}

TEST(AnimationTest, RecordedKeysMoveTheObjectWhenThePassesRun) {
  Host host;
  Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  const HxAnimationService& a = *InterfaceTable().animation;
  const HxNodeService& n = *InterfaceTable().node;
  Node* op = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(op);

  // Key the position x and the heading at frames 0 and 10 from the object's values.
  n.set_position(H(op), {0, 0, 0});
  // The key takes the value the object has at this moment, which is why the position is set before
  // each recording. The answer is the key's index, 0 here and 1 for frame 10.
  ASSERT_EQ(a.record_key(H(op), HX_OBJECT_POSITION, HX_VECTOR_X, {0, 25}), 0);
  ASSERT_EQ(a.record_key(H(op), HX_OBJECT_ROTATION, HX_VECTOR_X, {0, 25}), 0);
  n.set_position(H(op), {100, 0, 0});
  ASSERT_TRUE(a.set_parameter(H(op), HX_OBJECT_ROTATION, HX_VECTOR_X, 1.0));
  ASSERT_EQ(a.record_key(H(op), HX_OBJECT_POSITION, HX_VECTOR_X, {10, 25}), 1);
  ASSERT_EQ(a.record_key(H(op), HX_OBJECT_ROTATION, HX_VECTOR_X, {10, 25}), 1);
  // Each pair of parameter and component has a track of its own; the second key of a pair joins
  // the track that is there.
  EXPECT_EQ(a.track_count(H(op)), 2);
  EXPECT_EQ(a.record_key(H(op), 777, 0, {0, 25}), -1);  // no such parameter
  EXPECT_EQ(a.record_key(H(op), HX_OBJECT_POSITION, 5, {0, 25}), -1);

  // At 25 frames a second, frame 5 is 5/25, halfway between the keys, so 0 to 100 gives 50 and 0
  // to 1 gives 0.5.
  document.SetFrame(5);
  ASSERT_TRUE(InterfaceTable().document->execute_passes(reinterpret_cast<HxDocument*>(&document),
                                                        nullptr, 1, 1, 1, 0));
  EXPECT_DOUBLE_EQ(op->localMatrix().off.x, 50.0);
  EXPECT_DOUBLE_EQ(op->rotation().x, 0.5);
  // Without the animation pass nothing moves.
  document.SetFrame(10);
  document.Execute(true, false);
  // The curve would give 100 at frame 10, so the 50 left from the last run shows that it wasn't
  // evaluated.
  EXPECT_DOUBLE_EQ(op->localMatrix().off.x, 50.0);

  HxTrack* track = a.find_track(H(op), HX_OBJECT_POSITION, HX_VECTOR_X);
  ASSERT_NE(track, nullptr);
  HxCurve* curve = a.track_curve(track);
  EXPECT_EQ(a.key_count(curve), 2);
  HxTime time{0, 1};
  double value = 0;
  ASSERT_TRUE(a.get_key(curve, 1, &time, &value));
  EXPECT_EQ(time.numerator, 10);
  EXPECT_DOUBLE_EQ(value, 100.0);
  EXPECT_EQ(a.find_key(curve, {0, 25}), 0);
  EXPECT_TRUE(a.delete_key(curve, 0));
  EXPECT_EQ(a.key_count(curve), 1);
  // Recording x made no track for y, and looking for one doesn't create it.
  EXPECT_EQ(a.find_track(H(op), HX_OBJECT_POSITION, HX_VECTOR_Y), nullptr);

  // Copies carry their own tracks; freeing one track leaves the other object's.
  Node* copy = host.Copy(op);
  EXPECT_EQ(a.track_count(H(copy)), 2);
  a.free_track(a.find_track(H(copy), HX_OBJECT_POSITION, HX_VECTOR_X));
  EXPECT_EQ(a.track_count(H(copy)), 1);
  EXPECT_EQ(a.track_count(H(op)), 2);
  // The copy was never inserted in the document, so it is freed by hand.
  host.Free(copy);
}

TEST(AnimationTest, ParametersReachGlobalValuesAndContainerEntries) {
  Host host;
  Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  const HxAnimationService& a = *InterfaceTable().animation;
  const HxNodeService& n = *InterfaceTable().node;
  Node* parent = host.Alloc(HX_TYPE_POLYGON);
  Node* child = host.Alloc(HX_TYPE_CAMERA);
  document.InsertLast(parent);
  document.InsertLast(child, parent);
  n.set_position(H(parent), {10, 0, 0});

  ASSERT_TRUE(a.set_parameter(H(child), HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X, 15.0));
  // The parent stands at 10 without rotation, so a global x of 15 is stored as a local x of 5.
  EXPECT_DOUBLE_EQ(child->localMatrix().off.x, 5.0);
  double value = 0;
  ASSERT_TRUE(a.get_parameter(H(child), HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X, &value));
  EXPECT_DOUBLE_EQ(value, 15.0);
  ASSERT_TRUE(a.set_parameter(H(child), HX_OBJECT_GLOBAL_ROTATION, HX_VECTOR_Z, 0.25));
  // As the parent isn't rotated, the angle set globally is also the local one, up to rounding.
  ASSERT_TRUE(a.get_parameter(H(child), HX_OBJECT_ROTATION, HX_VECTOR_Z, &value));
  EXPECT_NEAR(value, 0.25, 1e-12);
  // A camera's focal length is a container real.
  ASSERT_TRUE(a.set_parameter(H(child), HX_CAMERA_FOCAL_LENGTH, 0, 50.0));
  EXPECT_DOUBLE_EQ(child->data().GetReal(HX_CAMERA_FOCAL_LENGTH), 50.0);
  // A plain real has no x component, so only component 0 reaches it.
  EXPECT_FALSE(a.set_parameter(H(child), HX_CAMERA_FOCAL_LENGTH, HX_VECTOR_X, 50.0));
  EXPECT_FALSE(a.get_parameter(H(child), 31337, 0, &value));
}

}  // namespace
}  // namespace hyxel::host
