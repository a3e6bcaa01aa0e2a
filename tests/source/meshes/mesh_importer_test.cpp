// The mesh importer object in the reference host: picking files, evaluation at document
// times, sub-frame motion, the axis, phong and render messages, enabling, and copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/math.h"
#include "tests/source/meshes/mesh_importer_fixture.h"

namespace hyxel::testing {
namespace {

// Checks an importer object from the picked path to the mesh it builds and the parameters it
// reports back. A test writes numbered frame files, adds an importer on one of them, changes
// parameters, evaluates the document at a time and inspects the built object. The parameter that
// names the loaded file tells which frame was chosen, and the x of point 1 tells how far it was
// moved. Files generally have to exist before the pick, since the frame range is taken from the
// folder at that moment. This shape is the usual frame content.
const MeshBinShape kShape{.vertexCount = 4, .faceCount = 2, .weightCount = 3, .velocity = true};

TEST_F(MeshImporterTest, PickingAFileFindsTheSequenceOrSaysWhyNot) {
  WriteFrame(1, kShape);
  WriteFrame(3, kShape);
  // The frame in the middle is picked, so the range 1 to 3 checked below has to be found in both
  // directions from the chosen file.
  const std::string surface = WriteFrame(2, kShape);
  const std::string particles = dir.File("fluid_0001.bin");
  WriteFileBytes(particles, {0xDA, 0xBA, 0xFA, 0x00, 0, 0, 0, 0});
  const std::string odd = dir.File("odd_0001.bin");
  WriteFileBytes(odd, {1, 2, 3, 4, 5});
  const std::string md = dir.File("mesh.MD");  // never read by the check
  const std::string obj = dir.File("mesh.obj");
  // The path has 1 + 520 + 17 = 538 characters, over the limit of 511. It exists as text only and
  // no such folder is made.
  const std::string tooLong = "/" + std::string(520, 'd') + "/surface_0001.bin";

  // The last three fields describe the importer after the pick. A refused path leaves the earlier
  // file, name and type in place, while an empty path clears the file but keeps name and type.
  struct Case {
    std::string path;
    std::vector<std::string> messages;
    std::string file;  // MI_FILE afterwards
    std::string name;  // object name afterwards
    std::int32_t type;
  };
  const std::vector<Case> cases = {
      {particles,
       {"The selected .bin file belongs to a particle sequence. Please select a mesh .bin "
        "sequence!"},
       surface,
       "surface",
       2},
      {obj, {"Only .bin or .md extension is accepted as a mesh file."}, surface, "surface", 2},
      {md, {}, md, "mesh", 4},
      {"", {}, "", "surface", 2},
      {tooLong,
       {"path too long: " + std::to_string(tooLong.size()) + " characters, at most 511"},
       surface,
       "surface",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case starts with a new importer on a valid sequence, so there are earlier values to
    // fall back on and nothing carries over from the case before.
    host::Node* op = AddImporter(surface);
    ASSERT_EQ(op->name(), "surface");
    EXPECT_EQ(op->data().GetText(MI_SEQUENCE_NAME), "surface");
    EXPECT_EQ(op->data().GetInt32(MI_FRAME_DIGITS), 4);
    EXPECT_EQ(op->data().GetInt32(MI_FIRST_FRAME), 1);
    EXPECT_EQ(op->data().GetInt32(MI_LAST_FRAME), 3);
    EXPECT_EQ(op->data().GetInt32(MI_SEQUENCE_TYPE), 2);
    host.ClearMessages();

    Pick(op, c.path);
    EXPECT_EQ(MessageTexts(), c.messages);
    for (const host::MessageBoxRecord& box : host.messageBoxes()) EXPECT_EQ(box.style, 48);
    EXPECT_EQ(op->data().GetText(MI_FILE), c.file);
    EXPECT_EQ(op->name(), c.name);
    EXPECT_EQ(op->data().GetInt32(MI_SEQUENCE_TYPE), c.type);
    host.Free(op);
  }
}

TEST_F(MeshImporterTest, AFreshImporterEditsSilentlyAndABadBinAfterMdIsAMeshBin) {
  // This importer is made directly and has no file yet. Editing its other parameters must not
  // bring up a message about a missing or bad file.
  host::Node* op = host.Alloc(kMeshImporterId);
  doc.InsertLast(op);
  Set(op, MI_SCALE, 2.0);
  Set(op, MI_CACHE_MODE, 1);
  EXPECT_TRUE(host.messageBoxes().empty());

  // The .md file does not exist on disk; its extension alone sets the type to 4. The type has to
  // change back to 2 when a .bin is picked next, even though that file is invalid.
  Pick(op, dir.File("surface_0001.md"));
  EXPECT_EQ(op->data().GetInt32(MI_SEQUENCE_TYPE), 4);
  const std::string odd = dir.File("odd_0001.bin");
  WriteFileBytes(odd, {1, 2, 3, 4, 5});
  Pick(op, odd);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Invalid mesh file: " + odd});
  // Unlike a particle file or a wrong extension, an unreadable .bin is reported but stays
  // selected.
  EXPECT_EQ(op->data().GetText(MI_FILE), odd);
  EXPECT_EQ(op->data().GetInt32(MI_SEQUENCE_TYPE), 2);
  EXPECT_EQ(EvaluateAt(op, 1), nullptr);  // its frames load as empty
}

TEST_F(MeshImporterTest, EachFrameBuildsScaledPointsAndTrianglesAndNamesItsFile) {
  const std::string first = WriteFrame(1, kShape);
  // The second frame has other counts than the first, so a mesh kept from frame 1 would be noticed
  // by its number of points.
  const std::string second = WriteFrame(2, {.vertexCount = 5, .faceCount = 3});
  host::Node* op = AddImporter(first);
  Set(op, MI_SCALE, 2.0);
  Set(op, MI_AXIS, HxVector{50, 0, 0});

  host::Node* built = EvaluateAt(op, 1);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->name(), "surface_");
  ASSERT_EQ(built->points().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The file position is multiplied by 100 and by the scale of 2, then the axis is subtracted.
    // Point 1 thus lands at x = 1 * 200 - 50 = 150 and y = 1.5 * 200 = 300. The axis itself is not
    // scaled.
    ExpectNear(built->points()[static_cast<std::size_t>(i)],
               {i * 200.0 - 50.0, (i + 0.5) * 200.0, -i * 200.0});
  }
  ASSERT_EQ(built->polygons().size(), 2u);
  EXPECT_EQ(built->polygons()[1].a, 1);
  EXPECT_EQ(built->polygons()[1].b, 2);
  EXPECT_EQ(built->polygons()[1].c, 3);
  // The fourth index repeats the third, which is how the host marks a triangle.
  EXPECT_EQ(built->polygons()[1].d, 3);
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), first);
  EXPECT_EQ(op->data().GetLink(MI_BUILT_OBJECT), built);

  EXPECT_EQ(EvaluateAt(op, 1), built);  // the same time again: the host's cached object
  EXPECT_EQ(EvaluateAt(op, 2)->points().size(), 5u);
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), second);

  // The range is 1 to 2, so frame 4 has no file. The loaded file name and the object link have to
  // be cleared with it, or they would still describe frame 2.
  EXPECT_EQ(EvaluateAt(op, 4), nullptr);  // past the range: no frame
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), "");
  EXPECT_EQ(op->data().GetLink(MI_BUILT_OBJECT), nullptr);
}

TEST_F(MeshImporterTest, OffsetAndReverseChooseTheFile) {
  std::vector<std::string> files;
  for (int frame = 1; frame <= 3; ++frame) files.push_back(WriteFrame(frame, kShape));
  host::Node* op = AddImporter(files[0]);
  struct Case {
    std::int32_t offset;
    bool reverse;
    std::int32_t hostFrame;
    std::string file;
  };
  // The offset is subtracted from the host frame: frame 3 with offset 1 shows file 2. Reverse
  // mirrors within the range 1 to 3, so frame 1 shows file 1 + 3 - 1 = 3. Frame 2 with offset 2
  // gives 0, which lies before the range and loads nothing.
  const std::vector<Case> cases = {
      {0, false, 2, files[1]}, {1, false, 3, files[1]}, {0, true, 1, files[2]},
      {0, true, 3, files[0]},  {2, false, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.reverse) + " " +
                 std::to_string(c.hostFrame));
    Set(op, MI_FRAME_OFFSET, c.offset);
    Set(op, MI_REVERSE, c.reverse);
    EvaluateAt(op, c.hostFrame);
    EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), c.file);
  }
}

// The x of point 1 of the built object, whose file velocity is (1, 1, 2).
double PointOneX(host::Node* built) {
  // A missing object or one with fewer than two points gives -1, a value none of the tests
  // expects, so it fails the comparison instead of crashing.
  return built != nullptr && built->points().size() > 1 ? built->points()[1].x : -1.0;
}

TEST_F(MeshImporterTest, SubFramesMoveThePointsAlongTheirVelocities) {
  std::vector<std::string> files;
  for (int frame = 9; frame <= 12; ++frame) files.push_back(WriteFrame(frame, kShape));
  host::Node* op = AddImporter(files[0]);
  Set(op, MI_SUBFRAME_FACTOR, 2.0);
  Set(op, MI_SCALE, 0.5);
  const double atFrame = 100.0 * 0.5;  // point 1 at x = 1 in the file
  // A velocity of 1 file unit per second, times the factor 2, the 100 host units per file unit and
  // the scale 0.5, divided by 25 frames per second, makes 4 host units per frame.
  const double perFrame = 1.0 * 2.0 * 100.0 * 0.5 / 25.0;
  struct Case {
    std::int64_t quarters;  // document time in quarter frames
    bool reverse;
    bool freeze;
    std::string file;
    double x;
  };
  // Quarter 41 is frame 10.25: file 10 moved on by 1 unit to x = 51. Quarter 43 is frame 10.75:
  // file 11 moved back by 1 to 49. Quarter 42 stays with file 10 and moves on by 2 to 52. Reversed
  // in 9 to 12, 10.25 becomes 10.75. The order matters, because the frozen case keeps the file
  // shown by the case before it.
  const std::vector<Case> cases = {
      {40, false, false, files[1], atFrame},
      {41, false, false, files[1], atFrame + 0.25 * perFrame},
      {43, false, false, files[2], atFrame - 0.25 * perFrame},
      {42, false, false, files[1], atFrame + 0.5 * perFrame},
      {41, true, false, files[2], atFrame - 0.25 * perFrame},
      {41, false, true, files[2], atFrame},  // frozen on the frame shown last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarters);
    Set(op, MI_REVERSE, c.reverse);
    Set(op, MI_FREEZE, c.freeze);
    host::Node* built = EvaluateAt(op, c.quarters, 4);
    EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), c.file);
    EXPECT_NEAR(PointOneX(built), c.x, 1e-9);
  }
  // A document without a frame rate stays at frame 0 (here file frame 9) and moves nothing.
  Set(op, MI_REVERSE, false);
  Set(op, MI_FREEZE, false);
  Set(op, MI_FIRST_FRAME, 0);
  // With an offset of -9, host frame 0 asks for file frame 0 + 9 = 9.
  Set(op, MI_FRAME_OFFSET, -9);
  doc.SetFps(0);
  // The time is set directly because EvaluateAt multiplies by the frame rate, which is 0 now and
  // would give a zero denominator. 41/100 of a second is the same moment as frame 10.25 at 25
  // frames per second, so a leftover rate would show as a different file or a moved point.
  doc.SetTime({41, 100});
  doc.Execute();
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), files[0]);
  ASSERT_NE(op->cache(), nullptr);
  EXPECT_EQ(PointOneX(op->cache()), atFrame);
}

TEST_F(MeshImporterTest, InARenderSubFrameSamplesMoveByVelocityTimesDt) {
  std::vector<std::string> files;
  for (int frame = 0; frame <= 2; ++frame) files.push_back(WriteFrame(frame, kShape));
  host::Node* op = AddImporter(files[0]);
  // The second member is 1 when a render starts and 0 when it ends. The start message switches the
  // rendering flag on and resets the last sub-frame to -1, so that no frame counts as sampled yet.
  HxRenderNotification start{reinterpret_cast<HxDocument*>(&doc), 1};
  host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &start);
  EXPECT_TRUE(op->data().GetBool(MI_RENDERING));
  EXPECT_EQ(op->data().GetInt32(MI_SUBFRAME_LAST), -1);

  EXPECT_NEAR(PointOneX(EvaluateAt(op, 1)), 100.0, 1e-9);
  EXPECT_EQ(op->data().GetInt32(MI_SUBFRAME_LAST), 1);
  // The half-frame sample shows the next frame, moved back by half a frame of motion.
  EXPECT_NEAR(PointOneX(EvaluateAt(op, 3, 2)), 100.0 - 0.5 * 100.0 / 25.0, 1e-9);
  EXPECT_EQ(op->data().GetInt32(MI_SUBFRAME_LAST), 2);
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), files[2]);

  HxRenderNotification end{reinterpret_cast<HxDocument*>(&doc), 0};
  host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &end);
  EXPECT_FALSE(op->data().GetBool(MI_RENDERING));
}

TEST_F(MeshImporterTest, EditingTheAxisMovesTheObjectAndKeepsTheSurfaceInPlace) {
  host::Node* op = AddImporter(WriteFrame(0, kShape));
  // The position is taken in world space, through the object's matrix. The local points are
  // expected to change with the axis, so comparing those would not show whether the surface stayed
  // in place.
  const HxVector before =
      host::Transform(EvaluateAt(op, 0)->GlobalMatrix(), EvaluateAt(op, 0)->points()[2]);
  // The message holds the address of this variable, so it has to live as long as the message is
  // being sent.
  const std::int32_t axisId = MI_AXIS;
  HxParameterEditedMessage edited{&axisId};
  // Going to 10 and back to 0 checks that the object moves by the change of the axis and does not
  // add up the values. At 10, point 2 has a local x of 200 - 10 = 190, and the object's offset of
  // 10 brings it back to 200.
  for (const double x : {10.0, 0.0}) {
    // The value is stored without the Set helper, so that the edited message can be sent between
    // storing the value and announcing the change.
    op->data().SetVector(MI_AXIS, {x, 0, 0});
    host.SendMessage(op, HX_MSG_PARAMETER_EDITED, &edited);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
    EXPECT_DOUBLE_EQ(op->localMatrix().off.x, x);
    host::Node* built = EvaluateAt(op, 0);
    ExpectNear(host::Transform(built->GlobalMatrix(), built->points()[2]), before, 1e-9);
  }
}

TEST_F(MeshImporterTest, PhongMessageReusesTheTagAndPlainTagsCarryOverToTheMesh) {
  host::Node* op = AddImporter(WriteFrame(0, kShape));
  host.SendMessage(op, HX_MSG_SET_PHONG);
  // The second message must find the phong tag made by the first; a second tag would raise the
  // count below to 2.
  host.SendMessage(op, HX_MSG_SET_PHONG);
  host.MakeTag(op, HX_TYPE_TAG_TEXTURE, op->Tags().back())->SetName("look");
  host::Node* built = EvaluateAt(op, 0);
  ASSERT_NE(built, nullptr);
  std::vector<std::string> own = TagList(op);
  // The space at the end belongs to the text: TagList joins type and name with a space, and this
  // tag has no name.
  EXPECT_EQ(std::count(own.begin(), own.end(), "5612 "), 1);
  // Every map once, filled; the generator's empty maps and UV tag stay behind.
  EXPECT_EQ(TagList(built), (std::vector<std::string>{
                                "5682 HX_Mesh_SpeedX", "5682 HX_Mesh_SpeedY", "5682 HX_Mesh_SpeedZ",
                                "5671 ", "5682 HX_Mesh_Weight_1", "5682 HX_Mesh_Weight_2",
                                "5682 HX_Mesh_Weight_3", "5612 ", "5616 look"}));
  EXPECT_FALSE(Tag(built, HX_TYPE_TAG_PHONG, "")->data().GetBool(HX_PHONG_ANGLE_LIMIT, true));
}

TEST_F(MeshImporterTest, TheBuiltObjectLinkReadsEmptyOnceTheHostFreesIt) {
  host::Node* op = AddImporter(WriteFrame(0, kShape));
  host::Node* built = EvaluateAt(op, 0);
  ASSERT_EQ(op->data().GetLink(MI_BUILT_OBJECT), built);
  // Clearing the cache frees the built object. The pointer kept in this test is dangling from here
  // on, so the check looks at the link alone, which has to read as null.
  host.SetCache(op, nullptr);
  EXPECT_EQ(op->data().GetLink(MI_BUILT_OBJECT), nullptr);
}

TEST_F(MeshImporterTest, EnablingFollowsTheModesAndTheChannelsOfTheFrameShown) {
  MdFixture md;
  md.channels = {{0, "position", "", 6}, {0, "velocity", "", 6}, {0, "pressure", "", 4}};
  md.vertexCount = 3;
  md.faceCount = 1;
  // Position and velocity have three components each and pressure has one, so each of the three
  // vertices needs 7 values, 21 in total.
  md.values.assign(3 * 7, 1.0f);
  md.faces = {{0, 1, 2}};
  host::Node* op = AddImporter(WriteMd(0, md));
  EXPECT_FALSE(host.IsEnabled(op, MI_CORE_FRAMES));
  Set(op, MI_CACHE_MODE, 1);
  EXPECT_TRUE(host.IsEnabled(op, MI_CORE_FRAMES));
  EXPECT_FALSE(host.IsEnabled(op, MI_UV_CUSTOM));
  Set(op, MI_UV_SOURCE, 1);
  EXPECT_TRUE(host.IsEnabled(op, MI_UV_CUSTOM));

  EXPECT_FALSE(host.IsEnabled(op, 6001));  // no frame shown yet
  // Which channels exist is known once a frame has been loaded, so the enabling has to be asked
  // for again after the evaluation. The vorticity parameters stay disabled because this frame has
  // no such channel.
  ASSERT_NE(EvaluateAt(op, 0), nullptr);
  EXPECT_TRUE(host.IsEnabled(op, 6001));
  EXPECT_TRUE(host.IsEnabled(op, 6100));
  EXPECT_TRUE(host.IsEnabled(op, 6113));  // pressure scale
  for (const std::int32_t vorticity : {6013, 6116, 6117}) {
    EXPECT_FALSE(host.IsEnabled(op, vorticity));
  }
  Set(op, 6001, false);
  // Switching this parameter off disables those that depend on it, but it stays enabled itself, or
  // it could not be switched on again.
  EXPECT_TRUE(host.IsEnabled(op, 6001));
  EXPECT_FALSE(host.IsEnabled(op, 6100));
  EXPECT_FALSE(host.IsEnabled(op, 6101));
}

TEST_F(MeshImporterTest, ACopyReadsItsParametersBeforeItSetsUpTheSharedCache) {
  std::vector<std::string> files;
  for (int frame = 0; frame <= 2; ++frame) files.push_back(WriteFrame(frame, kShape));
  host::Node* op = AddImporter(files[0]);
  Set(op, MI_CACHE_MODE, 2);  // All Frames: the range is loaded when the cache is set up
  host::Node* copy = host.Copy(op);
  doc.InsertLast(copy);
  // Removing takes the original out of the document without freeing it, so the mesh below can come
  // from the copy alone. It is freed later, to show that the copy keeps its own hold on the shared
  // cache.
  host.Remove(op);  // only the copy is evaluated
  host::Node* built = EvaluateAt(copy, 1);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(copy->data().GetText(MI_LOADED_FILE), files[1]);
  host.Free(op);
  EXPECT_NE(EvaluateAt(copy, 2), nullptr);  // the copy still holds the shared cache
}

TEST_F(MeshImporterTest, ARangeSentWithANewCacheModeShapesTheNewCache) {
  std::vector<std::string> files;
  for (int frame = 0; frame <= 2; ++frame) files.push_back(WriteFrame(frame, kShape));
  host::Node* op = AddImporter(files[0]);
  ASSERT_NE(EvaluateAt(op, 0), nullptr);  // the first evaluation attaches the shared cache
  // The range is now 0 to 0. If the new cache mode were applied before the new last frame, frame 0
  // alone would be loaded.
  Set(op, MI_LAST_FRAME, 0);              // a range change alone sets nothing up
  // One message: All Frames over 0..2 loads the whole new range when the cache is set up.
  op->data().Set(MI_CACHE_MODE, 2);
  op->data().Set(MI_LAST_FRAME, 2);
  host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  // The files are deleted after the message, so frame 2 can come only from memory. A mesh at that
  // frame shows that the whole range 0 to 2 was loaded when the cache was set up, and the loaded
  // file still names the deleted path.
  std::filesystem::remove(files[1]);
  std::filesystem::remove(files[2]);
  EXPECT_NE(EvaluateAt(op, 2), nullptr);
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), files[2]);
}

}  // namespace
}  // namespace hyxel::testing
