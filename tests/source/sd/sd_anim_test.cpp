// The SD animation object in the reference host: following its parent's file object on its
// own or below a reader, by one rule for where the object lands, and what it refuses.

#include <cmath>

#include "host/transform.h"
#include "tests/source/sd/sd_scene_fixture.h"

namespace hyxel::testing {
namespace {

using SDAnimTest = SDSceneTest;

// The world position of every point of `op`.
std::vector<HxVector> WorldPoints(host::Node* op) {
  std::vector<HxVector> world;
  for (const HxVector& p : op->points()) world.push_back(host::Transform(op->GlobalMatrix(), p));
  return world;
}

void ExpectWorldVertices(host::Node* op, const std::vector<float>& vertices, double s = 1.0) {
  const std::vector<HxVector> world = WorldPoints(op);
  ASSERT_EQ(world.size() * 3, vertices.size());
  for (std::size_t i = 0; i < world.size(); ++i) {
    ExpectNear(world[i],
               {vertices[3 * i] * 100.0 * s, vertices[3 * i + 1] * 100.0 * s,
                vertices[3 * i + 2] * 100.0 * s},
               1e-6 * std::fabs(vertices[3 * i]) * 100.0 + 1e-9);
  }
}

TEST_F(SDAnimTest, FollowsItsParentsFileObjectOnItsOwn) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  host::Node* rigid = AddPolygon("rigid", 3);
  host::Node* anim = AddAnim(rigid, path);
  EvaluateAtFrame(0);
  EXPECT_EQ(anim->name(), "rigid Animation");
  EXPECT_EQ(anim->data().GetInt32(6002), 10);
  EXPECT_EQ(anim->data().GetInt32(6003), 50);
  const struct {
    std::int32_t offset;
    bool reverse, hold;
    std::int32_t frame, shown;
  } cases[] = {
      {0, false, false, 20, 20}, {5, false, false, 20, 15}, {5, true, false, 20, 35},
      {0, false, true, 70, 50},  {0, false, false, 70, -1},
  };
  for (const auto& c : cases) {
    anim->data().SetInt32(6004, c.offset);
    anim->data().SetBool(6008, c.reverse);
    anim->data().SetBool(6006, c.hold);
    host.SendMessage(anim, HX_MSG_PARAMETERS_CHANGED);
    EvaluateAtFrame(c.frame);
    EXPECT_EQ(anim->data().GetInt32(6011), c.shown) << "frame " << c.frame;
    if (c.shown >= 0) {
      ExpectMatrixEq(rigid->GlobalMatrix(),
                     FileMatrix(SDFixtureObjectFrame(fixture, 0, c.shown - 10).matrix));
    }
  }
  // Between frames it blends on its own, and a second evaluation changes nothing.
  anim->data().SetInt32(6004, 0);
  anim->data().SetBool(6006, false);
  anim->data().SetBool(6008, false);
  anim->data().SetReal(6005, 2.0);
  host.SendMessage(anim, HX_MSG_PARAMETERS_CHANGED);
  const SDObjectFrame mid =
      Midpoint(SDFixtureObjectFrame(fixture, 0, 15), SDFixtureObjectFrame(fixture, 0, 16));
  for (int evaluation = 0; evaluation < 2; ++evaluation) {
    EvaluateAt({51, 50});
    ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(mid.matrix, 2.0));
  }
  EvaluateAt({1, 1});
  ExpectMatrixEq(rigid->GlobalMatrix(),
                 FileMatrix(SDFixtureObjectFrame(fixture, 0, 15).matrix, 2.0));
}

TEST_F(SDAnimTest, PointsLandOnTheFilesWorldVerticesWhereverTheObjectIs) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  for (const bool underReader : {false, true}) {
    host::Node* reader = underReader ? AddReader(path) : nullptr;
    host::Node* wave = AddPolygon("wave", 4, reader);
    // The object keeps a matrix of its own: turned, scaled and moved.
    wave->SetLocalMatrix(host::ComposeMatrix({30, -20, 5}, {0.4, 0.3, -0.2}, {2, 2, 2}));
    AddAnim(wave, path);
    const host::Matrix own = wave->GlobalMatrix();
    EvaluateAtFrame(12);
    ExpectWorldVertices(wave, SDFixtureVertices(fixture, 1, 2));
    EvaluateAt({13 * 2 + 1, 50});  // halfway from frame 13 to 14
    std::vector<float> mid = SDFixtureVertices(fixture, 1, 3);
    const std::vector<float> after = SDFixtureVertices(fixture, 1, 4);
    for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = mid[i] + (after[i] - mid[i]) * 0.5f;
    ExpectWorldVertices(wave, mid);
    ExpectMatrixEq(wave->GlobalMatrix(), own);  // the matrix stays the object's own
    if (reader)
      host.Free(reader);
    else
      host.Free(wave);
  }
}

TEST_F(SDAnimTest, RefusesWhatDoesNotMatchTheFile) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  // A point count other than the file's: the points stay.
  host::Node* wave = AddPolygon("wave", 3);
  host::Node* anim = AddAnim(wave, path);
  // A parent that is no point object matches no file object.
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  camera->SetName("rigid");
  doc.InsertLast(camera);
  host::Node* cameraAnim = AddAnim(camera, path);
  // A file that does not open is reported once, however often it is evaluated.
  host::Node* rigid = AddPolygon("rigid", 3);
  AddAnim(rigid, dir.File("missing.sd"));
  for (std::int32_t frame : {20, 21, 22}) EvaluateAtFrame(frame);
  for (const HxVector& p : wave->points()) ExpectNear(p, {0, 0, 0}, 0.0);
  EXPECT_EQ(anim->data().GetInt32(6011), 22);  // the file's frame, which the object cannot take
  ExpectMatrixEq(camera->GlobalMatrix(), host::Matrix());
  EXPECT_EQ(cameraAnim->data().GetInt32(6011), -1);
  EXPECT_EQ(cameraAnim->name(), "rigid Animation");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Could not open SD file " + dir.File("missing.sd")});
  // Alone at the top it carries the default name.
  host::Node* alone = host.Alloc(kSDAnim);
  EXPECT_EQ(alone->name(), "Hyxel SD Animation");
  host.Free(alone);
}

TEST_F(SDAnimTest, BelowAReaderFollowsTheReadersSettingsAndFreeze) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* anim = AddAnim(rigid, path);
  reader->data().SetInt32(6004, 5);  // a reader's offset counts, not the object's
  EvaluateAtFrame(0);
  EvaluateAtFrame(30);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 15).matrix));
  EXPECT_EQ(anim->data().GetInt32(6011), 25);
  EXPECT_FALSE(host.IsEnabled(anim, 6004));
  EXPECT_TRUE(host.IsEnabled(anim, 6009));
  EXPECT_TRUE(host.IsEnabled(anim, 6010));
  reader->data().SetBool(6007, true);
  EvaluateAtFrame(31);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 15).matrix));
  // Moved away from the reader it follows the file by itself, with its own settings.
  doc.InsertLast(rigid);
  EvaluateAtFrame(32);
  EXPECT_TRUE(host.IsEnabled(anim, 6004));
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 22).matrix));
}

TEST_F(SDAnimTest, BelowAReaderFollowsItsObjectByNameWhenTheReadersFileChanges) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  SDFixture swapped = fixture;
  swapped.objects = {{"wave", 0, 3, 1, ""}, {"rigid", 0, 3, 1, ""}};
  const std::string swappedPath = Write(swapped, "swapped.sd");
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* anim = AddAnim(rigid, path);
  EvaluateAtFrame(0);
  EvaluateAtFrame(20);
  EXPECT_EQ(anim->data().GetInt32(6011), 20);
  // The animation object found "rigid" first in its own file; the reader's new file has
  // "wave" there and "rigid" second.
  reader->data().SetFilename(6001, swappedPath);
  EvaluateAtFrame(21);
  EXPECT_EQ(anim->data().GetInt32(6011), 21);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(swapped, 1, 11).matrix));
  reader->data().SetFilename(6001, path);
  EvaluateAtFrame(22);
  EXPECT_EQ(anim->data().GetInt32(6011), 22);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 12).matrix));
  // A reader file without the name: nothing is applied.
  SDFixture other = fixture;
  other.objects = {{"wave", 0, 3, 1, ""}};
  reader->data().SetFilename(6001, Write(other, "other.sd"));
  EvaluateAtFrame(23);
  EXPECT_EQ(anim->data().GetInt32(6011), -1);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 12).matrix));
}

}  // namespace
}  // namespace hyxel::testing
