// The SD importer command in the reference host, its dialog played by a script as a user
// would: the summary, what OK builds from a camera file and an objects file, how the built
// scene plays and bakes, and the files it refuses.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_version.h"
#include "formats/sd/sd_write.h"
#include "host/animation.h"
#include "host/dialog.h"
#include "host/transform.h"
#include "tests/source/sd/sd_scene_fixture.h"

namespace hyxel::testing {
namespace {

// Drives the importer command through its modal dialog and checks the document it leaves behind. A
// dialog script has to be queued before the command runs, because the command opens the dialog
// that plays it. Import fills the gadgets and presses a button, while Summary reads two texts and
// cancels. The tests then evaluate the document at chosen times and compare its objects with
// values recomputed from the same fixture that wrote the file.
class SDImporterTest : public SDSceneTest {
 public:
  // Runs the importer with the dialog's gadgets as a user would set them, then `press`.
  void Import(const std::string& camera, const std::string& objects, bool createKeys = false,
              std::int32_t press = 10137, bool createGeometry = true) {
    host.dialogs().QueueModal([=](host::Dialog& d) {
      // An empty path leaves its gadget untouched, so a test can import only objects or only a
      // camera.
      if (!camera.empty()) d.Enter(10128, camera);
      if (!objects.empty()) d.Enter(10129, objects);
      d.Check(10136, createKeys);
      d.Check(10133, createGeometry);
      d.Press(press);
    });
    host.ExecuteCommand(kSDImporter);
  }
  // The summary texts the dialog shows for `path`.
  std::pair<std::string, std::string> Summary(const std::string& path) {
    std::pair<std::string, std::string> texts;
    // Captures by reference because the script fills texts, which is read only after the command
    // has returned.
    host.dialogs().QueueModal([&](host::Dialog& d) {
      d.Enter(10129, path);
      // The texts are read straight after the path is entered and before any button press, so the
      // summary has to follow the edit itself.
      texts = {d.Text(10130), d.Text(10131)};
      d.Press(10138);
    });
    host.ExecuteCommand(kSDImporter);
    return texts;
  }
  // Returns 0 both when no track matches and when the matching track has no keys, so a count of 0
  // does not tell the two apart.
  static std::size_t KeyCount(host::Node* op, std::int32_t id, std::int32_t component) {
    for (const auto& track : op->tracks()) {
      if (track->id == id && track->component == component) return track->curve.keys().size();
    }
    return 0;
  }
  static std::vector<std::string> Names(const std::vector<host::Node*>& nodes) {
    std::vector<std::string> names;
    for (host::Node* node : nodes) names.push_back(node->name());
    return names;
  }
};

TEST_F(SDImporterTest, SummarisesTheObjectsFile) {
  SDFixture five = TwoObjects();
  five.objects.clear();
  // Each entry is a rigid object with 3 vertices, 1 triangle and no texture; only the names matter
  // here.
  for (const char* name : {"a", "b", "c", "d", "e"}) five.objects.push_back({name, 0, 3, 1, ""});
  SDFixture three = five;
  three.objects.resize(3);
  SDFixture longNames = five;
  for (auto& object : longNames.objects) object.name = std::string(100, object.name[0]);
  SDFixture older = TwoObjects();
  older.version = 5.0f;
  EXPECT_EQ(Summary(Write(TwoObjects())),
            std::make_pair(std::string("2"), std::string("rigid, wave")));
  EXPECT_EQ(Summary(Write(three, "three.sd")),
            std::make_pair(std::string("3"), std::string("a, b, c")));
  // Four names are the most that are listed; a fifth object turns the rest into dots, while the
  // three names above get none.
  EXPECT_EQ(Summary(Write(five, "five.sd")).second, "a, b, c, d...");
  const std::string cut = Summary(Write(longNames, "long.sd")).second;
  // Four names of 100 characters with three separators would take 406 characters. The text is cut
  // to 252 and three dots are added, which makes 255 and ends it inside the third name.
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(0, 104), std::string(100, 'a') + ", " + "bb");
  EXPECT_EQ(cut.substr(252), "...");
  // The summary rejects a version 5 file and leaves the count empty, although OK still imports
  // such a file as still geometry.
  EXPECT_EQ(Summary(Write(older, "older.sd")),
            std::make_pair(std::string(), std::string("Invalid SD file format")));
  EXPECT_EQ(Summary(dir.File("missing.sd")).second, "Invalid SD file format");
  // Cancel changed nothing.
  EXPECT_TRUE(doc.Objects().empty());
  EXPECT_EQ(doc.changeCount(), 0);
}

TEST_F(SDImporterTest, BuildsTheSceneOfTheFiles) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  // The end is set to frame 30, short of the file's last frame 50, so that the import has
  // something to extend. The new document's own end of 90 would already cover the file.
  doc.SetTimeRange({0, 25}, {30, 25});
  doc.SetPreviewMinTime({0, 25});
  doc.SetPreviewMaxTime({30, 25});
  Import(path, path);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
  // The range only grows: the start stays at 0 although the file begins at frame 10, and the end
  // moves from 30 to 50.
  EXPECT_EQ(doc.minTime().numerator, 0);
  EXPECT_EQ(doc.maxTime().numerator, 50);
  EXPECT_EQ(doc.previewMinTime().numerator, 0);
  EXPECT_EQ(doc.previewMaxTime().numerator, 50);
  // Reader, objects, tags, material and camera together count as a single change of the document.
  EXPECT_EQ(doc.changeCount(), 1);

  EvaluateAtFrame(0);  // the animation objects take their names from their new parents
  host::Node* reader = doc.firstObject();
  ASSERT_NE(reader, nullptr);
  // The file holds rigid before wave, but the document lists them the other way round. Each
  // animation object follows its parent because it is that parent's child.
  EXPECT_EQ(Names(doc.Objects()),
            (std::vector<std::string>{"scene.sd Reader", "wave", "wave Animation", "rigid",
                                      "rigid Animation", "HX_Camera"}));
  EXPECT_EQ(reader->type(), kSDReader);
  EXPECT_EQ(reader->data().GetText(6001), path);

  // Geometry: points x 100, triangles (a, b, c, c), texture coordinates (u, 1 - v, w).
  for (std::size_t i = 0; i < 2; ++i) {
    // Looked up by name because the order in the document is not the order in the file.
    host::Node* op = doc.FindObject(fixture.objects[i].name);
    ASSERT_NE(op, nullptr);
    const std::int32_t v = fixture.objects[i].vertexCount;
    const std::vector<float> vertices = SDFixtureGeometryVertices(i, v);
    ASSERT_EQ(op->points().size(), static_cast<std::size_t>(v));
    for (std::size_t p = 0; p < op->points().size(); ++p) {
      // A tolerance of 0 demands exact equality, so the expected value must be scaled the same
      // way, as a float widened to double and then multiplied by 100.
      ExpectNear(
          op->points()[p],
          {vertices[3 * p] * 100.0, vertices[3 * p + 1] * 100.0, vertices[3 * p + 2] * 100.0}, 0.0);
    }
    host::Node* uvw = op->TagOfType(HX_TYPE_TAG_UVW);
    ASSERT_NE(uvw, nullptr);
    ASSERT_EQ(uvw->tagCount(), fixture.objects[i].triangleCount);
    // The tag data is one flat array with four corners per polygon, so triangle 1 owns entries 4
    // to 7.
    const auto* corners = static_cast<const HxVector*>(uvw->tagData());
    for (std::int32_t t = 0; t < fixture.objects[i].triangleCount; ++t) {
      const SDFace face = SDFixtureFace(i, t, v);
      const HxPolygon& polygon = op->polygons()[static_cast<std::size_t>(t)];
      EXPECT_EQ(polygon.a, face.a);
      EXPECT_EQ(polygon.b, face.b);
      EXPECT_EQ(polygon.c, face.c);
      EXPECT_EQ(polygon.d, face.c);
      for (int c = 0; c < 3; ++c) {
        ExpectNear(corners[4 * t + c],
                   {face.uvw[3 * c], 1.0 - face.uvw[3 * c + 1], face.uvw[3 * c + 2]}, 0.0);
      }
      // The fourth corner repeats the third, just as the polygon's d repeats its c.
      ExpectNear(corners[4 * t + 3], corners[4 * t + 2], 0.0);
    }
    // Each object's first child is its animation object, set to the file and its range.
    host::Node* anim = op->down();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->type(), kSDAnim);
    EXPECT_EQ(anim->data().GetText(6001), path);
    EXPECT_EQ(anim->data().GetInt32(6002), 10);
    EXPECT_EQ(anim->data().GetInt32(6003), 50);
  }
  // The textured object links a material holding the texture's path, projected by UVW.
  host::Node* texture = doc.FindObject("rigid")->TagOfType(HX_TYPE_TAG_TEXTURE);
  ASSERT_NE(texture, nullptr);
  host::Node* material = texture->data().GetLink(HX_TEXTURE_TAG_MATERIAL);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->data().GetText(HX_MATERIAL_COLOR_TEXTURE), "/textures/rigid.png");
  EXPECT_EQ(texture->data().GetInt32(HX_TEXTURE_TAG_PROJECTION), HX_PROJECTION_UVW);
  // Only rigid names a texture, so exactly one material is made and wave gets no texture tag.
  EXPECT_EQ(doc.Materials(), std::vector<host::Node*>{material});
  EXPECT_EQ(doc.FindObject("wave")->TagOfType(HX_TYPE_TAG_TEXTURE), nullptr);

  // The camera: six tracks of 41 keys on the file's positions x 100 and its angles.
  host::Node* camera = doc.FindObject("HX_Camera");
  ASSERT_NE(camera, nullptr);
  // The file covers frames 10 to 50 inclusive, which gives 50 - 10 + 1 = 41 keys per track. The
  // camera is keyed on its global position and rotation, unlike baked objects, which use the local
  // parameters.
  for (std::int32_t id : {HX_OBJECT_GLOBAL_POSITION, HX_OBJECT_GLOBAL_ROTATION}) {
    for (std::int32_t c : {HX_VECTOR_X, HX_VECTOR_Y, HX_VECTOR_Z}) {
      EXPECT_EQ(KeyCount(camera, id, c), 41u) << id << " " << c;
    }
  }
  EXPECT_EQ(camera->tracks().size(), 6u);
  // Fixture frames are counted from the file's first frame, so index 10 is document frame 20.
  const SDCameraFrame frame20 = SDFixtureCameraFrame(10);
  const float* r = frame20.matrix;
  // The file's matrix has four floats per row, and the fourth is skipped. The x and z axes are
  // negated and y is kept, which is a half turn about the camera's own y axis. Negating two axes
  // keeps the handedness; negating just one would mirror the camera and leave no valid rotation to
  // take angles from.
  const host::Matrix expected(HxMatrix{
      {frame20.position[0] * 100.0, frame20.position[1] * 100.0, frame20.position[2] * 100.0},
      {-r[0], -r[1], -r[2]},
      {r[4], r[5], r[6]},
      {-r[8], -r[9], -r[10]}});
  const HxVector angles = host::RotationOf(expected);
  for (const auto& track : camera->tracks()) {
    const double value = track->curve.Evaluate({20, 25});
    // The track's id selects position or angles, and its component then selects the coordinate.
    const HxVector& v = track->id == HX_OBJECT_GLOBAL_POSITION ? expected.off : angles;
    EXPECT_NEAR(value,
                track->component == HX_VECTOR_X   ? v.x
                : track->component == HX_VECTOR_Y ? v.y
                                                  : v.z,
                1e-9);
  }
  // Half the field of view is the angle between the view axis and the edge of the picture. A field
  // of view of 90 degrees would give 18 / tan(45) = 18, and a narrower one gives a longer focal
  // length. The tangent is taken in float, so the expected value carries the same rounding.
  const float half = 0.5f * SDFixtureCameraHeader().fieldOfView;
  EXPECT_DOUBLE_EQ(camera->data().GetReal(HX_CAMERA_FOCAL_LENGTH),
                   18.0 / static_cast<float>(std::tan(half)));

  // Playing: at 1.02 s the rigid object sits at the float midpoint of frames 25 and 26.
  host::Node* rigid = doc.FindObject("rigid");
  // Turns a document frame into an index into the file's records: frame 25 is record 15.
  const auto record = [&](std::int32_t frame) {
    return SDFixtureObjectFrame(fixture, 0, frame - 10);
  };
  // 51/50 s at 25 fps is frame 25.5. The second pass evaluates the same time again, which must
  // give the same matrix rather than blend from the already blended one.
  for (int evaluation = 0; evaluation < 2; ++evaluation) {
    EvaluateAt({51, 50});
    ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(Midpoint(record(25), record(26)).matrix));
  }
  // Exactly frame 25, so nothing of the earlier blend may remain.
  EvaluateAt({1, 1});
  ExpectMatrixEq(rigid->GlobalMatrix(), FileMatrix(record(25).matrix));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SDImporterTest, BakedKeysMoveTheObjectsAndCanBeRemoved) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  Import("", path, true);
  host::Node* rigid = doc.FindObject("rigid");
  host::Node* wave = doc.FindObject("wave");
  host::Node* reader = doc.FindObject("scene.sd Reader");
  EvaluateAtFrame(0);  // the first evaluation bakes, once the file is loaded
  for (host::Node* op : {rigid, wave}) {
    // Three parameters with three components each make nine tracks.
    EXPECT_EQ(op->tracks().size(), 9u);
    for (std::int32_t id : {HX_OBJECT_POSITION, HX_OBJECT_ROTATION, HX_OBJECT_SCALE}) {
      EXPECT_EQ(KeyCount(op, id, HX_VECTOR_Y), 41u);
    }
  }
  // The rigid object follows its keys, whole frames and between them; the vertex-animated
  // one still lands on the file's world vertices under whatever matrix its keys give it.
  const SDObjectFrame at30 = SDFixtureObjectFrame(fixture, 0, 20);
  const SDObjectFrame at31 = SDFixtureObjectFrame(fixture, 0, 21);
  // 61/50 s is frame 30.5, between two keys.
  EvaluateAt({61, 50});
  const HxVector between = rigid->GlobalMatrix().off;
  for (int c = 0; c < 3; ++c) {
    // The mean of the two offsets times 100 equals their sum times 50. Elements 9 to 11 of the
    // record hold the offset.
    EXPECT_NEAR((&between.x)[c], (at30.matrix[9 + c] + at31.matrix[9 + c]) * 50.0, 1e-6);
  }
  EvaluateAtFrame(30);
  ExpectNear(rigid->GlobalMatrix().off,
             {at30.matrix[9] * 100.0, at30.matrix[10] * 100.0, at30.matrix[11] * 100.0}, 1e-6);
  const std::vector<float> vertices = SDFixtureVertices(fixture, 1, 20);
  for (std::size_t i = 0; i < wave->points().size(); ++i) {
    // The points are local to the object, so they go through its matrix before being compared with
    // the file's world positions. The tolerance is wider than for rigid because the matrix now
    // comes from the keys.
    const HxVector world = host::Transform(wave->GlobalMatrix(), wave->points()[i]);
    ExpectNear(world,
               {vertices[3 * i] * 100.0, vertices[3 * i + 1] * 100.0, vertices[3 * i + 2] * 100.0},
               1e-3);
  }
  // The reader's second button reaches every animation object: no key is left.
  HxButtonMessage remove{6010};
  host.SendMessage(reader, HX_MSG_BUTTON, &remove);
  for (host::Node* op : {rigid, wave}) {
    // The tracks themselves may stay; only their keys have to be gone.
    for (const auto& track : op->tracks()) EXPECT_TRUE(track->curve.keys().empty());
  }
}

// A scene of frames 6 and 7 whose camera and rigid object "spin" turn by heading, each
// frame's matrices built by the host from the angle given for it.
void WriteTurningScene(const std::string& path, const double (&headings)[2]) {
  std::unique_ptr<SDFile> file = OpenSDFile(path, true);
  ASSERT_NE(file, nullptr);
  file->header.hasCamera = 1;
  file->header.objectCount = 1;
  file->header.firstFrame = 6;
  file->header.lastFrame = 7;
  ASSERT_TRUE(WriteSDHeader(*file));
  SDObjectHeader spin;
  spin.name = "spin";
  spin.vertexCount = 3;
  spin.triangleCount = 1;
  ASSERT_TRUE(WriteSDObjectHeader(*file, spin));
  ASSERT_TRUE(WriteSDVertices(*file, std::vector<float>(9, 0.0f)));
  ASSERT_TRUE(WriteSDFace(*file, SDFace{0, 1, 2}));
  file->cameraHeader = {0.75f, 0.0001f, 10000.0f, {0.0f, 1.0f, 0.0f}};
  ASSERT_TRUE(WriteSDCameraHeader(*file));
  for (std::int32_t k = 0; k < 2; ++k) {
    const host::Matrix m = host::ComposeMatrix({0, 0, 0}, {headings[k], 0, 0}, {1, 1, 1});
    const HxVector axes[4] = {m.v1, m.v2, m.v3, m.off};
    SDObjectFrame record;
    record.name = spin.name;
    for (int a = 0; a < 4; ++a) {
      for (int c = 0; c < 3; ++c) record.matrix[3 * a + c] = static_cast<float>((&axes[a].x)[c]);
    }
    // The camera record's rows are -X, Y and -Z.
    const HxVector rows[3] = {{-m.v1.x, -m.v1.y, -m.v1.z}, m.v2, {-m.v3.x, -m.v3.y, -m.v3.z}};
    SDCameraFrame& camera = file->cameraFrame;
    camera = SDCameraFrame();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) camera.matrix[4 * r + c] = static_cast<float>((&rows[r].x)[c]);
    }
    camera.matrix[15] = 1.0f;
    ASSERT_TRUE(WriteSDFrameNumber(*file, 6 + k));
    ASSERT_TRUE(WriteSDObjectFrame(*file, record));
    ASSERT_TRUE(WriteSDCameraFrame(*file));
  }
  ASSERT_TRUE(CloseSDFile(std::move(file)));
}

TEST_F(SDImporterTest, KeyedHeadingsTurnTheShortWayRound) {
  // Frames 6 and 7 a quarter turn apart, across the half turn either way and inside it.
  const struct { double from, to; } cases[] = {{3.0, 3.5}, {-3.0, -3.5}, {0.25, 0.75}};
  for (const auto& c : cases) {
    host.ClearMessages();
    host::Document& scene = host.NewDocument({.fps = 25, .particleSystem = false, .folder = ""});
    host.SetActiveDocument(&scene);
    const std::string path = dir.File("turn.sd");
    WriteTurningScene(path, {c.from, c.to});
    Import(path, path, true);
    scene.SetFrame(0);
    scene.Execute();  // the spinning object bakes its keys
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    // The camera's keys are on its global rotation, the baked ones on the object's own.
    const std::pair<host::Node*, std::int32_t> keyed[] = {
        {scene.FindObject("HX_Camera"), HX_OBJECT_GLOBAL_ROTATION},
        {scene.FindObject("spin"), HX_OBJECT_ROTATION}};
    for (const auto& [op, id] : keyed) {
      ASSERT_NE(op, nullptr);
      const host::Track* heading = nullptr;
      for (const auto& track : op->tracks()) {
        if (track->id == id && track->component == HX_VECTOR_X) heading = track.get();
      }
      ASSERT_NE(heading, nullptr) << op->name();
      // Halfway, a heading a whole number of turns from the midpoint of the two.
      const double half = heading->curve.Evaluate({13, 50});
      const double turns = (half - 0.5 * (c.from + c.to)) / (2.0 * std::numbers::pi);
      EXPECT_NEAR(turns, std::round(turns), 1e-6) << op->name() << " from " << c.from;
    }
  }
}

TEST_F(SDImporterTest, UsesObjectsOfTheDocumentByName) {
  const SDFixture fixture = TwoObjects();
  const std::string path = Write(fixture);
  // Both objects must exist before the import, which matches them by name. This one has 3 points
  // and 1 polygon, as in the file, so it can take the UVW tag.
  host::Node* rigid = AddPolygon("rigid", 3);
  rigid->polygons().resize(1);
  host::Node* wave = AddPolygon("wave", 4);  // 0 polygons, the file has 2
  Import("", path);
  EvaluateAtFrame(0);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Can not add UVW tag to wave because it's polygon number do "
                                     "not match the number of triangles in the SD file."});
  EXPECT_NE(rigid->TagOfType(HX_TYPE_TAG_UVW), nullptr);
  EXPECT_EQ(wave->TagOfType(HX_TYPE_TAG_UVW), nullptr);
  ASSERT_NE(rigid->down(), nullptr);
  EXPECT_EQ(rigid->down()->name(), "rigid Animation");
  // The polygon mismatch costs wave only its UVW tag; it still gets its animation object.
  ASSERT_NE(wave->down(), nullptr);
  EXPECT_EQ(wave->down()->type(), kSDAnim);
  // No polygon object was made: the reader has no children.
  EXPECT_EQ(doc.FindObject("scene.sd Reader")->down(), nullptr);
}

TEST_F(SDImporterTest, RefusesFilesItCannotUse) {
  const SDFixture fixture = TwoObjects();
  const std::string missing = dir.File("missing.sd");
  Import(missing, missing);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Can not open SD file " + missing,
                                                      "Can not open SD file " + missing}));
  EXPECT_TRUE(doc.Objects().empty());
  host.ClearMessages();

  // A version 6 file whose last block is cut: nothing is created.
  const std::string cut = Write(fixture, "cut.sd");
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 10);
  Import(cut, cut);
  ASSERT_EQ(MessageTexts().size(), 2u);
  EXPECT_EQ(MessageTexts()[0].rfind("Can not read SD file " + cut + ": ", 0), 0u)
      << MessageTexts()[0];
  EXPECT_TRUE(doc.Objects().empty());
  host.ClearMessages();

  // A face whose corner is no vertex: that object is not built, the other is.
  const std::string bad = Write(fixture, "bad.sd");
  {
    const std::int64_t face = 83 + 29 + 5 + 19 + 12 * 3;  // "rigid", its texture, 3 vertices
    std::fstream file(bad, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(face + 4);
    const std::int32_t index = 7;
    file.write(reinterpret_cast<const char*>(&index), sizeof index);
  }
  Import("", bad);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not read SD file " + bad +
                                                     ": object rigid has faces whose corners are "
                                                     "not among its 3 vertices"});
  EXPECT_EQ(doc.FindObject("rigid"), nullptr);
  EXPECT_NE(doc.FindObject("wave"), nullptr);
}

TEST_F(SDImporterTest, OlderFilesImportAsStillGeometry) {
  SDFixture older = TwoObjects();
  older.version = 5.0f;
  const std::string path = Write(older, "older.sd");
  Import(path, path);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"SD file " + path +
                                                     " is older than version 6.0: its objects are "
                                                     "imported as still geometry"});
  host::Node* rigid = doc.FindObject("rigid");
  ASSERT_NE(rigid, nullptr);
  // Without an animation object the geometry stays still.
  EXPECT_EQ(rigid->down(), nullptr);
  host::Node* camera = doc.FindObject("HX_Camera");
  ASSERT_NE(camera, nullptr);
  // The version limit affects only the objects: the camera of the same file still gets a key for
  // each of its 41 frames.
  EXPECT_EQ(KeyCount(camera, HX_OBJECT_GLOBAL_POSITION, HX_VECTOR_X), 41u);
}

TEST_F(SDImporterTest, CancelChangesNothing) {
  const std::string path = Write(TwoObjects());
  // Both paths are valid, so only the cancel button keeps the scene from being built.
  Import(path, path, false, 10138);
  EXPECT_TRUE(doc.Objects().empty());
  EXPECT_TRUE(doc.Materials().empty());
  EXPECT_EQ(doc.changeCount(), 0);
  // This test never sets a time range, so 90 is the end the document started with.
  EXPECT_EQ(doc.maxTime().numerator, 90);
}

}  // namespace
}  // namespace hyxel::testing
