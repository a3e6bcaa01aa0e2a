// Objects, documents and animation through the wrapper, against the reference host's table;
// and what the wrapper answers for a host whose table ends before those services.

#include <gtest/gtest.h>

#include <cstddef>

#include "host/host.h"
#include "plugin/host_animation.h"
#include "plugin/host_api.h"
#include "plugin/host_node.h"

namespace hyxel {
namespace {

// Makes nodes, keys and time ranges through the wrapper and checks them both through it and on the
// host's own document. The wrapper answers from one installed table, which the fixture sets before
// a test body and clears before the host is destroyed; a test may install another in between. The
// members doc and document are the same document seen from the two sides.
class HostObjectsTest : public ::testing::Test {
 protected:
  HostObjectsTest() { SetHostApi(host.table()); }
  ~HostObjectsTest() override { SetHostApi(nullptr); }

  // Declared first because document is made by host and doc wraps document's address.
  host::Host host;
  host::Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  HostDocument doc{reinterpret_cast<HxDocument*>(&document)};
};

TEST_F(HostObjectsTest, CreatesAndKeysObjects) {
  HostNode camera = doc.CreateObject(HX_TYPE_CAMERA);
  ASSERT_TRUE(camera);
  EXPECT_EQ(doc.GetFirstObject(), camera);
  camera.SetRotation({0.1, 0.2, 0.3});
  EXPECT_NEAR(camera.GetRotation().z, 0.3, 1e-12);
  EXPECT_FALSE(camera.IsInstanceOf(HX_TYPE_POINT_OBJECT));

  camera.SetPosition({1, 0, 0});
  // RecordKey stores the value the object has at the moment and returns the key's index, so the
  // position has to be set before the call.
  EXPECT_EQ(RecordKey(camera, HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X, HostTime(0, 25)), 0);
  camera.SetPosition({3, 0, 0});
  EXPECT_EQ(RecordKey(camera, HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X, HostTime(2, 25)), 1);
  HostCurve curve = HostTrack::Find(camera, HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X).GetCurve();
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve.GetKeyCount(), 2);
  // The keys hold 1 at frame 0 and 3 at frame 2, so halfway between them the curve gives (1 + 3) /
  // 2 = 2.
  EXPECT_DOUBLE_EQ(curve.Evaluate(HostTime(1, 25)), 2.0);
  EXPECT_TRUE(curve.DeleteKey(curve.FindKey(HostTime(0, 25))));
  EXPECT_EQ(curve.GetKeyCount(), 1);

  doc.SetMaxTime(HostTime(50, 25));
  doc.SetPreviewMaxTime(HostTime(50, 25));
  EXPECT_EQ(doc.GetMaxTime().numerator, 50);
  EXPECT_EQ(doc.GetPreviewMaxTime().numerator, 50);
  doc.NotifyChanged();
  EXPECT_EQ(document.changeCount(), 1);
}

TEST_F(HostObjectsTest, AnOlderHostAnswersNeutralValues) {
  HxHostInterface older = *host.table();
  // Shrinking size hides objects and what follows it, although the copied pointers are still
  // there; the wrapper has to go by size and not by null pointers.
  older.size = static_cast<std::int32_t>(offsetof(HxHostInterface, objects));
  SetHostApi(&older);
  HostNode polygon(reinterpret_cast<HxNode*>(host.Alloc(HX_TYPE_POLYGON)));
  EXPECT_FALSE(doc.CreateObject(HX_TYPE_CAMERA));
  EXPECT_TRUE(polygon.IsInstanceOf(HX_TYPE_POLYGON));  // by its own type only
  EXPECT_EQ(polygon.GetScale(), HostVector(1, 1, 1));
  EXPECT_EQ(RecordKey(polygon, HX_OBJECT_POSITION, HX_VECTOR_X, HostTime(0, 25)), -1);
  EXPECT_FALSE(HostTrack::Make(polygon, HX_OBJECT_POSITION, HX_VECTOR_X));
  EXPECT_TRUE(document.Objects().empty());
  polygon.Free();
}

}  // namespace
}  // namespace hyxel
