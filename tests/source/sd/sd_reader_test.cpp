// The SD reader object in the reference host: the frame it reads for a document time, the
// range it takes from the file, blending between frames, and the buttons it forwards.

#include <filesystem>

#include "tests/source/sd/sd_scene_fixture.h"

namespace hyxel::testing {
namespace {

using SDReaderTest = SDSceneTest;

TEST_F(SDReaderTest, ShowsTheFileFrameOfTheDocumentFrame) {
  host::Node* reader = AddReader(Write(TwoObjects()));
  EvaluateAtFrame(0);
  EXPECT_EQ(reader->data().GetInt32(6002), 10);
  EXPECT_EQ(reader->data().GetInt32(6003), 50);
  const struct {
    std::int32_t offset;
    bool reverse, hold;
    std::int32_t frame, shown;
  } cases[] = {
      {0, false, false, 20, 20}, {5, false, false, 20, 15}, {5, true, false, 20, 35},
      {0, false, true, 70, 50},  {0, false, false, 70, -1}, {0, false, false, 9, -1},
  };
  for (const auto& c : cases) {
    reader->data().SetInt32(6004, c.offset);
    reader->data().SetBool(6008, c.reverse);
    reader->data().SetBool(6006, c.hold);
    host.SendMessage(reader, HX_MSG_PARAMETERS_CHANGED);
    EvaluateAtFrame(c.frame);
    EXPECT_EQ(reader->data().GetInt32(6011), c.shown) << "frame " << c.frame;
  }
  // Evaluating again at the same time reads nothing and shows no frame.
  EvaluateAtFrame(70);
  EXPECT_EQ(reader->data().GetInt32(6011), -1);
}

TEST_F(SDReaderTest, KeepsTheUsersRangeUntilTheFileChanges) {
  const std::string path = Write(TwoObjects());
  host::Node* reader = AddReader(path);
  EvaluateAtFrame(0);
  reader->data().SetInt32(6002, 12);
  reader->data().SetInt32(6003, 40);
  // A copy starts without a stream and loads the file again at its first evaluation.
  host::Node* copy = host.Copy(reader);
  doc.InsertLast(copy);
  EvaluateAtFrame(1);
  for (host::Node* op : {reader, copy}) {
    EXPECT_EQ(op->data().GetInt32(6002), 12);
    EXPECT_EQ(op->data().GetInt32(6003), 40);
  }
  SDFixture other = TwoObjects();
  other.firstFrame = 3;
  other.lastFrame = 7;
  copy->data().SetFilename(6001, Write(other, "other.sd"));
  std::int32_t id = 6001;
  HxParameterEditedMessage edited{&id};
  host.SendMessage(copy, HX_MSG_PARAMETER_EDITED, &edited);
  EXPECT_EQ(copy->data().GetInt32(6002), 3);
  EXPECT_EQ(copy->data().GetInt32(6003), 7);
  EXPECT_EQ(reader->data().GetInt32(6002), 12);
}

TEST_F(SDReaderTest, BlendsBetweenFramesWithoutCompounding) {
  SDFixture fixture = TwoObjects();
  fixture.objects.push_back({"odd", 2, 3, 1, ""});  // a byte of 2 is a rigid object
  const std::string path = Write(fixture);
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* wave = AddPolygon("wave", 4, reader);
  host::Node* odd = AddPolygon("odd", 3, reader);
  for (host::Node* op : {rigid, wave, odd}) AddAnim(op, path);
  const auto record = [&](std::size_t object, std::int32_t frame) {
    return SDFixtureObjectFrame(fixture, object, frame - fixture.firstFrame);
  };
  // 1.02 s at 25 fps: frame 25 and half of the way to 26.
  for (int evaluation = 0; evaluation < 2; ++evaluation) {
    EvaluateAt({51, 50});
    ExpectMatrixEq(rigid->GlobalMatrix(),
                   FileMatrix(Midpoint(record(0, 25), record(0, 26)).matrix));
    ExpectMatrixEq(odd->GlobalMatrix(), FileMatrix(Midpoint(record(2, 25), record(2, 26)).matrix));
    const std::vector<float> a = SDFixtureVertices(fixture, 1, 15);
    const std::vector<float> b = SDFixtureVertices(fixture, 1, 16);
    for (std::size_t i = 0; i < 4; ++i) {
      const HxVector world = host::Transform(wave->GlobalMatrix(), wave->points()[i]);
      for (int c = 0; c < 3; ++c) {
        const float mid = a[3 * i + c] + (b[3 * i + c] - a[3 * i + c]) * 0.5f;
        EXPECT_NEAR((&world.x)[c], mid * 100.0, 1e-6) << "point " << i;
      }
    }
  }
  EXPECT_EQ(reader->data().GetInt32(6011), -1);  // the second evaluation at one time
  EvaluateAt({1, 1});
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(record(0, 25).matrix));
  EXPECT_EQ(reader->data().GetInt32(6011), 25);
}

TEST_F(SDReaderTest, ARewrittenFileIsFollowedWithItsNewLayoutAndRange) {
  // The same object followed below a reader and on its own.
  const std::string path = Write(TwoObjects());
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* reading = AddAnim(rigid, path);
  host::Node* alone = AddPolygon("rigid", 3);
  host::Node* following = AddAnim(alone, path);
  EvaluateAtFrame(0);
  EvaluateAtFrame(20);
  EXPECT_EQ(reader->data().GetInt32(6011), 20);
  // The simulator writes the scene again: a new object first and twenty frames more.
  SDFixture rewritten = TwoObjects();
  rewritten.objects.insert(rewritten.objects.begin(), {"blob", 1, 7, 3, ""});
  rewritten.lastFrame = 70;
  Write(rewritten);
  for (std::int32_t frame : {21, 65}) {
    EvaluateAtFrame(frame);
    const SDObjectFrame record = SDFixtureObjectFrame(rewritten, 1, frame - 10);
    ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(record.matrix));
    ExpectMatrixEq(alone->GlobalMatrix(), FileMatrix(record.matrix));
    for (host::Node* op : {reader, reading, following}) {
      EXPECT_EQ(op->data().GetInt32(6011), frame) << op->name();
    }
    // The range follows the file in the objects that keep one (below a reader, the reader's).
    EXPECT_EQ(reader->data().GetInt32(6003), 70);
    EXPECT_EQ(following->data().GetInt32(6003), 70);
  }
  // Written again with more frames while the document is past the range: the objects look
  // at the file all the same, and take its new range.
  rewritten.lastFrame = 80;
  Write(rewritten);
  EvaluateAtFrame(75);
  const SDObjectFrame later = SDFixtureObjectFrame(rewritten, 1, 65);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(later.matrix));
  ExpectMatrixEq(alone->GlobalMatrix(), FileMatrix(later.matrix));
  for (host::Node* op : {reader, following}) EXPECT_EQ(op->data().GetInt32(6003), 80);
  rewritten.lastFrame = 70;
  Write(rewritten);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();

  // Cut short inside the rigid object's record of frame 66: that frame does not read, and no
  // frame is shown.
  const std::int64_t wave = 172 + 4 + 48, camera = 104;
  const std::int64_t blockSize = 4 + (172 + 4 + 84) + (172 + 5) + wave + camera;
  std::filesystem::resize_file(
      path, std::filesystem::file_size(path) - 4 * blockSize - camera - wave - 50);
  EvaluateAtFrame(66);
  for (host::Node* op : {reader, reading, following}) {
    EXPECT_EQ(op->data().GetInt32(6011), -1) << op->name();
  }
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].rfind("Could not read SD file " + path + ": frame 66: ", 0), 0u)
      << MessageTexts()[0];
}

TEST_F(SDReaderTest, ShowsAFileFrameMinusOne) {
  SDFixture fixture = TwoObjects();
  fixture.firstFrame = -1;
  fixture.lastFrame = 1;
  const std::string path = Write(fixture);
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* anim = AddAnim(rigid, path);
  EvaluateAtFrame(0);
  EvaluateAtFrame(-1);
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(SDFixtureObjectFrame(fixture, 0, 0).matrix));
  EXPECT_EQ(reader->data().GetInt32(6011), -1);  // the frame's number is -1
  EXPECT_EQ(anim->data().GetInt32(6011), -1);
}

TEST_F(SDReaderTest, ForwardsButtonsToAnimationObjectsThatAreFirstChildren) {
  const std::string path = Write(TwoObjects());
  host::Node* reader = AddReader(path);
  host::Node* rigid = AddPolygon("rigid", 3, reader);
  host::Node* wave = AddPolygon("wave", 4, reader);
  AddAnim(rigid, path);
  host::Node* cube = host.Alloc(HX_TYPE_POLYGON);
  doc.InsertObject(cube, wave);  // the animation object comes second
  doc.InsertLast(host.Alloc(kSDAnim), wave);
  EvaluateAtFrame(20);
  HxButtonMessage bake{6009};
  host.SendMessage(reader, HX_MSG_BUTTON, &bake);
  // Only objects handed a target bake: without the importer none is, so nothing is keyed;
  // the forwarded press still copies the reader's settings into the animation object.
  reader->data().SetInt32(6004, 3);
  host.SendMessage(reader, HX_MSG_BUTTON, &bake);
  EXPECT_EQ(rigid->down()->data().GetInt32(6004), 3);
  EXPECT_EQ(wave->down()->next()->data().GetInt32(6004), 0);
}

}  // namespace
}  // namespace hyxel::testing
