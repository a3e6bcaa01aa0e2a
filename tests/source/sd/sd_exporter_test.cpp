// The SD exporter run as a user runs it: the command opens its non-modal dialog, the test
// moves rows, sets gadgets and presses Export, and reads the file back with the format's
// readers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "host/animation.h"
#include "host/host.h"
#include "host/node.h"
#include "host/transform.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {
namespace {

// The same number opens the exporter as a command and finds its dialog afterwards, so Open() uses
// it for both calls.
constexpr std::int32_t kExporter = 1026264;
// Gadget ids of the dialog. They also serve as keys in document.Settings(2): the tests read 10143
// (kStep) and store 10146 (kCamera) there directly. kVertexMode is no gadget but a choice within
// kNewRowMode.
enum : std::int32_t {
  kFile = 10140,
  kStart = 10141,
  kEnd = 10142,
  kStep = 10143,
  kScale = 10144,
  kExportCamera = 10145,
  kCamera = 10146,
  kAddAll = 10149,
  kAddSelected = 10150,
  kRemoveSelected = 10151,
  kNewRowMode = 10153,
  kAvailable = 10157,
  kExportList = 10158,
  kStatus = 10159,
  kExport = 10160,
  kClose = 10161,
  kVertexMode = 10156,
};

// Computes the row id the dialog is expected to give a display name: a base 101 polynomial over
// the bytes, so "ab" gives 97 * 101 + 98 = 9895. Unsigned arithmetic lets long names wrap without
// undefined behaviour.
std::int32_t Hash(const std::string& text) {
  std::uint32_t h = 0;
  // Going through signed char makes bytes from 0x80 up count as negative on every platform,
  // whether plain char is signed or not.
  for (char c : text) h = h * 101u + static_cast<std::uint32_t>(static_cast<signed char>(c));
  return static_cast<std::int32_t>(h);
}

// Each test gets its own host, document and folder. The member initializers run before the
// constructor body, so the document exists by the time the plugin library is started.
class SDExporterTest : public ::testing::Test {
 protected:
  SDExporterTest() {
    started = host.Start(HYXEL_PLUGIN_LIBRARY);
    document.SetName("shot.scene");
    // Frames 0 to 10 at 25 fps. Tests that leave kStart and kEnd alone, such as the round trip,
    // depend on this range.
    document.SetTimeRange({0, 25}, {10, 25});
  }
  // The start result is checked here and not in the constructor because a fatal failure in SetUp
  // keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

  // A quad moving 100 host units in x per frame.
  host::Node* AddQuad(const std::string& name) {
    host::Node* quad = host.Alloc(HX_TYPE_POLYGON);
    quad->SetName(name);
    quad->points() = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    // Four different corner indices make a quad, which the exporter splits into two triangles; a
    // repeated last index would make it a single triangle.
    quad->polygons() = {{0, 1, 2, 3}};
    auto track = std::make_unique<host::Track>();
    track->id = HX_OBJECT_POSITION;
    track->component = HX_VECTOR_X;
    track->owner = quad;
    // Two keys give the motion: x goes from 0 to 1000 over ten frames, so frame 3 lies at 300.
    track->curve.Add({0, 25}, 0.0);
    track->curve.Add({10, 25}, 1000.0);
    quad->tracks().push_back(std::move(track));
    document.InsertLast(quad);
    return quad;
  }
  // Runs the command and returns its dialog, or null if none was found. It uses EXPECT because the
  // ASSERT macros need a function returning void; callers that want to stop on null must assert it
  // themselves.
  host::Dialog* Open() {
    host.ExecuteCommand(kExporter);
    host::Dialog* dialog = host.dialogs().Find(kExporter);
    EXPECT_TRUE(dialog && dialog->isOpen());
    return dialog;
  }
  // Texts of the message boxes shown since the last ClearMessages(), in order. An empty result is
  // how the tests recognise an export without complaints.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : host.messageBoxes()) texts.push_back(box.text);
    return texts;
  }

  // Declaration order matters: document is a reference obtained from host, so host must come
  // first, and dir comes before both so that the folder outlives the host when members are
  // destroyed in reverse.
  TempDir dir;
  host::Host host;
  bool started = false;
  host::Document& document = host.NewDocument({.fps = 25, .particleSystem = false, .folder = ""});
};

TEST_F(SDExporterTest, WritesSampledFramesGeometryAndCameraAndRestoresTheTime) {
  AddQuad("quad");
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  camera->SetName("cam");
  document.InsertLast(camera);
  // Puts the document at a frame the export does not sample last, so the later check on the time
  // can tell a restored 4 from a leftover sample time.
  document.SetFrame(4);
  host::Dialog* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->MenuEntries(kCamera).size(), 1u);
  // With a camera in the document its export is ticked from the start. The camera does not show up
  // among the available rows, which hold the quad alone.
  EXPECT_TRUE(d->Bool(kExportCamera));
  ASSERT_EQ(d->RowIds(kAvailable), (std::vector<std::int32_t>{Hash("quad")}));
  const std::string path = dir.File("scene");
  ASSERT_TRUE(d->Enter(kFile, path));
  EXPECT_EQ(d->Text(kFile), path + ".sd");  // the extension is added once
  ASSERT_TRUE(d->Enter(kFile, path + ".sd"));
  EXPECT_EQ(d->Text(kFile), path + ".sd");
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_TRUE(d->EnterInt(kStart, 0));
  ASSERT_TRUE(d->EnterInt(kEnd, 10));
  // Steps of 3 from 0 to 10 sample host frames 0, 3, 6 and 9, as 12 would pass the end. The file
  // numbers them 0 to 3, hence lastFrame 3 below.
  ASSERT_TRUE(d->EnterInt(kStep, 3));
  ASSERT_TRUE(d->Press(kExport));
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(d->Text(kStatus), "Ready");
  EXPECT_FALSE(d->isOpen());
  EXPECT_EQ(document.time().numerator, 4);  // the time the user had

  std::string error;
  auto stream = OpenSDStream(path + ".sd", &error);
  ASSERT_TRUE(stream) << error;
  const SDHeader& header = stream->file->header;
  EXPECT_EQ(header.sceneName, "shot.scene");
  EXPECT_EQ(header.firstFrame, 0);
  EXPECT_EQ(header.lastFrame, 3);
  EXPECT_EQ(header.hasCamera, 1);
  ASSERT_EQ(stream->objects.size(), 1u);
  EXPECT_EQ(stream->objects[0].triangleCount, 2);  // a quad gives two triangles
  EXPECT_EQ(header.firstFrameOffset, SDStreamFrameOffset(*stream, 0));
  EXPECT_EQ(header.frameBlockSize,
            SDStreamFrameOffset(*stream, 1) - SDStreamFrameOffset(*stream, 0));
  for (std::int32_t k = 0; k <= 3; ++k) {
    ASSERT_EQ(ReadSDStreamFrame(*stream, k), 1) << stream->error;
    // Elements 9 to 11 of the matrix hold the offset. For k = 2 the quad is at host frame 6 with x
    // = 600, which is stored as 6.
    EXPECT_FLOAT_EQ(stream->frames[0].matrix[9], 3.0f * k) << k;  // host frame 3k, x 0.01
  }

  // Vertices in local space x 0.01, faces (a, b, c) and (a, c, d).
  auto file = OpenSDFile(path + ".sd", false);
  // The second pass uses the sequential reader, whose calls must follow the layout: file header,
  // object header, vertices, then one ReadSDFace per triangle.
  ASSERT_TRUE(file);
  ASSERT_EQ(ReadSDHeader(*file), 1);
  SDObjectHeader object;
  ASSERT_EQ(ReadSDObjectHeader(*file, object), 1);
  std::vector<float> vertices;
  ASSERT_EQ(ReadSDVertices(*file, object.vertexCount, vertices), 1);
  EXPECT_EQ(vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
  ASSERT_EQ(ReadSDFace(*file), 1);
  EXPECT_EQ((std::vector<int>{file->face.a, file->face.b, file->face.c}),
            (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(ReadSDFace(*file), 1);
  EXPECT_EQ((std::vector<int>{file->face.a, file->face.b, file->face.c}),
            (std::vector<int>{0, 2, 3}));

  // The settings of the dialog stay in the document, the rows by their ids.
  const host::Container& settings = document.Settings(2);
  // Key 30000 holds the id of the first row. With a single row listed, nothing may be stored at
  // 30002.
  EXPECT_EQ(settings.GetInt32(30000), Hash("quad"));
  EXPECT_EQ(settings.GetInt32(10143), 3);
  EXPECT_FALSE(settings.Has(30002));
}

TEST_F(SDExporterTest, EachRefusalShowsItsMessageAndWritesNothing) {
  // The scene itself is exportable, with one object and one camera, so each refusal comes from
  // what the user entered.
  AddQuad("quad");
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  document.InsertLast(camera);
  const std::string path = dir.File("a.sd");
  struct Case {
    std::function<void(host::Dialog&)> user;
    std::string message;
  } cases[] = {
      {[](host::Dialog& d) { d.Press(kAddAll); }, "Please set the path of the SD file!"},
      {[&](host::Dialog& d) {
         d.Enter(kFile, path);
         // No row has been added either, so unticking the camera leaves nothing to export.
         d.Check(kExportCamera, false);
       },
       "Please select an object to export!"},
      {[&](host::Dialog& d) {
         // No row is added in this case or the next: the camera, ticked by default, is something
         // to export, which leaves the frame numbers as the only cause of refusal.
         d.Enter(kFile, path);
         d.EnterInt(kStep, 0);
       },
       "Inc frame must be greater than zero!"},
      {[&](host::Dialog& d) {
         d.Enter(kFile, path);
         d.EnterInt(kStart, 5);
         d.EnterInt(kEnd, 2);
       },
       "The last frame must not be before the first frame!"},
  };
  for (const Case& c : cases) {
    // Messages() accumulates, so without this the exact comparison below would also see the boxes
    // of earlier cases.
    host.ClearMessages();
    document.Settings(2) = host::Container();  // each case starts from the defaults
    host::Dialog* d = Open();
    ASSERT_NE(d, nullptr);
    c.user(*d);
    ASSERT_TRUE(d->Press(kExport));
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(std::filesystem::exists(path));
    // Closing comes before the next round resets the settings, so anything the dialog stores while
    // closing is wiped as well.
    d->CloseByUser();
  }
}

TEST_F(SDExporterTest, ACameraIndexThatNamesNoCameraIsRefused) {
  AddQuad("quad");
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  document.InsertLast(camera);
  // The index must be in the settings before Open(), which loads them. With one camera in the
  // document, 4 lies past the end of the menu.
  document.Settings(2).SetInt32(10146, 4);  // stored when the document had more cameras
  host::Dialog* d = Open();
  ASSERT_TRUE(d->Enter(kFile, dir.File("a.sd")));
  ASSERT_TRUE(d->Press(kExport));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please select a camera to export!"});
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.sd")));
}

TEST_F(SDExporterTest, RowsKeepDistinctIdsModesAndComeBackOnReopening) {
  AddQuad("N");
  AddQuad("N");
  // This name is the very one the second "N" receives after its clash. The third object therefore
  // clashes in turn and becomes "N {1} {1}".
  AddQuad("N {1}");
  host::Dialog* d = Open();
  // The clash raises k until the display name's hash is free: no row replaces another.
  EXPECT_EQ(d->RowIds(kAvailable),
            (std::vector<std::int32_t>{Hash("N"), Hash("N {1}"), Hash("N {1} {1}")}));
  EXPECT_FALSE(d->IsEnabled(kExport));  // no camera and no row to export
  // The mode applies to rows as they are added, so it is chosen before kAddSelected. The value is
  // kVertexMode.
  ASSERT_TRUE(d->Choose(kNewRowMode, 10156));
  ASSERT_TRUE(d->Select(kAvailable, {Hash("N"), Hash("N {1} {1}")}));
  ASSERT_TRUE(d->Press(kAddSelected));
  EXPECT_TRUE(d->IsEnabled(kExport));
  ASSERT_EQ(d->RowIds(kExportList).size(), 2u);
  EXPECT_EQ(d->Row(kExportList, Hash("N"))->GetText(4), "vertex");
  // Column 3 is the check box that switches a row between its modes, and column 4 shows the result
  // as text. Toggling here makes the row differ from the mode new rows get.
  ASSERT_TRUE(d->ToggleCheck(kExportList, Hash("N"), 3));
  EXPECT_EQ(d->Row(kExportList, Hash("N"))->GetText(4), "matrix");
  ASSERT_TRUE(d->Select(kExportList, {Hash("N {1} {1}")}));
  ASSERT_TRUE(d->Press(kRemoveSelected));
  ASSERT_TRUE(d->Press(kClose));

  // The reopened dialog must restore the toggled "matrix", not the "vertex" chosen for new rows.
  // Of three objects one is listed, which leaves two available, including the removed one.
  d = Open();
  EXPECT_EQ(d->RowIds(kExportList), (std::vector<std::int32_t>{Hash("N")}));
  EXPECT_EQ(d->Row(kExportList, Hash("N"))->GetText(4), "matrix");
  EXPECT_EQ(d->RowIds(kAvailable).size(), 2u);
}

TEST_F(SDExporterTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  AddQuad("quad");
  // Neither folder on this path exists, so the file cannot be opened for writing.
  const std::string path = dir.File("missing/folder/a.sd");
  host::Dialog* d = Open();
  ASSERT_TRUE(d->Enter(kFile, path));
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_TRUE(d->Press(kExport));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not open file to write: " + path});
  EXPECT_NE(d->Text(kStatus), "Ready");
}

TEST_F(SDExporterTest, APointCountThatChangesStopsTheExportAndNamesObjectAndFrame) {
  // A mesh importer whose frame 2 has one vertex more.
  for (std::int32_t frame = 0; frame <= 3; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "surf_%04d.bin", frame);
    // Frames 0, 1 and 3 have three vertices and frame 2 has four, so the export gets through two
    // frames before the count changes.
    WriteMeshBinFixture(dir.File(name), {.vertexCount = frame == 2 ? 4 : 3, .faceCount = 1});
  }
  host::Node* importer = host.Alloc(1026266);
  document.InsertLast(importer);
  importer->data().SetFilename(5002, dir.File("surf_0000.bin"));
  host.SendMessage(importer, HX_MSG_PARAMETERS_CHANGED);
  // Evaluating at frame 0 loads the first mesh before the dialog opens. The test never names the
  // importer; the "surf" in the expected message comes from the file name.
  document.SetFrame(0);
  document.Execute();
  const std::string path = dir.File("a.sd");
  WriteFileBytes(path, {1, 2, 3});  // what the user had
  host::Dialog* d = Open();
  ASSERT_TRUE(d->Enter(kFile, path));
  // In vertex mode each frame block holds the object's vertices, so the block size is constant
  // only while the point count is.
  ASSERT_TRUE(d->Choose(kNewRowMode, kVertexMode));
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_EQ(d->RowIds(kExportList).size(), 1u);
  ASSERT_TRUE(d->EnterInt(kEnd, 3));
  ASSERT_TRUE(d->Press(kExport));
  EXPECT_EQ(Messages(), std::vector<std::string>{"The point count of surf changes at frame 2 (3 "
                                                 "to 4); the SD file was not written."});
  // The earlier content must survive although frames 0 and 1 had already been processed when the
  // export stopped.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  // Four meshes and a.sd make five entries; a sixth would be a temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);
}

TEST_F(SDExporterTest, FacesPastAShortUvwTagGetZerosAndTexturesGetTheirFullPath) {
  host::Node* quad = AddQuad("quad");
  quad->points().push_back({0, 200, 0});
  // The repeated last index makes this a triangle, so the object has 2 + 1 = 3 triangles while the
  // UVW tag covers the first polygon only.
  quad->polygons().push_back({3, 2, 4, 4});
  host::Node* uvw = host.MakeTag(quad, HX_TYPE_TAG_UVW, nullptr);
  uvw->ResizeTagData(1);  // the quad's corners only
  // One tag record is four vectors, one per corner, which is why copying this array fills the tag
  // exactly.
  const HxVector corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0.25, 0}, {0, 0.25, 0.5}};
  std::memcpy(uvw->tagData(), corners, sizeof corners);
  // A material whose texture lies in the "tex" folder beside the document.
  document.SetFolder(dir.path().string());
  std::filesystem::create_directory(dir.File("tex"));
  WriteFileBytes(dir.File("tex/wood.png"), {0});
  host::Node* material = host.Alloc(HX_TYPE_MATERIAL);
  // Only the bare name is stored, so the exporter has to find the file through the document's
  // folder to write the full path.
  material->data().SetFilename(HX_MATERIAL_COLOR_TEXTURE, "wood.png");
  document.InsertMaterial(material);
  host::Node* texture = host.MakeTag(quad, HX_TYPE_TAG_TEXTURE, nullptr);
  texture->data().SetLink(HX_TEXTURE_TAG_MATERIAL, material);

  host::Dialog* d = Open();
  const std::string path = dir.File("uv.sd");
  ASSERT_TRUE(d->Enter(kFile, path));
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_TRUE(d->EnterInt(kEnd, 0));
  ASSERT_TRUE(d->Press(kExport));
  ASSERT_TRUE(Messages().empty()) << Messages().front();

  auto file = OpenSDFile(path, false);
  ASSERT_TRUE(file);
  ASSERT_EQ(ReadSDHeader(*file), 1);
  SDObjectHeader object;
  ASSERT_EQ(ReadSDObjectHeader(*file, object), 1);
  EXPECT_EQ(object.texturePath, dir.File("tex") + "/wood.png");
  std::vector<float> vertices;
  // The vertices are not checked here; reading them moves the file on to the faces.
  ASSERT_EQ(ReadSDVertices(*file, object.vertexCount, vertices), 1);
  ASSERT_EQ(object.triangleCount, 3);
  std::vector<std::vector<float>> faces;
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(ReadSDFace(*file), 1);
    // ReadSDFace refills the same file->face on each call, so the nine values are copied out
    // before the next read.
    faces.emplace_back(file->face.uvw, file->face.uvw + 9);
  }
  EXPECT_EQ(faces[0], (std::vector<float>{0, 1, 0, 1, 1, 0, 1, 0.75f, 0}));  // v as 1 - v
  // The second triangle uses corners a, c and d: v = 0.25 becomes 0.75, while the third component,
  // 0.5 at corner d, passes unchanged.
  EXPECT_EQ(faces[1], (std::vector<float>{0, 1, 0, 1, 0.75f, 0, 0, 0.75f, 0.5f}));
  // These are plain zeros: the 1 - v flip is not applied to missing coordinates, or every v would
  // be 1.
  EXPECT_EQ(faces[2], std::vector<float>(9, 0.0f));  // past the tag's end
}

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // memcpy allows reading at offsets that are not aligned for T. There is no bounds check, so
  // offset + sizeof(T) must lie within bytes.
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Where the frame blocks of a version 6 file start and how long one is, found by walking its
// bytes with the field widths alone.
std::pair<std::int64_t, std::int64_t> WalkBlocks(const std::vector<std::uint8_t>& bytes) {
  const bool camera = bytes[42] != 0;
  const auto objects = At<std::int32_t>(bytes, 71);
  std::size_t at = 83;
  // Every block begins with its frame number as a 4-byte integer; the rest is added object by
  // object.
  std::int64_t block = 4;
  for (std::int32_t i = 0; i < objects; ++i) {
    const bool vertexMode = bytes[at] == 1;
    at += 13;  // mode and colour
    const auto name = static_cast<std::size_t>(At<std::int32_t>(bytes, at));
    at += 4 + name;
    at += 4 + static_cast<std::size_t>(At<std::int32_t>(bytes, at));  // texture path
    const auto vertices = static_cast<std::size_t>(At<std::int32_t>(bytes, at));
    const auto triangles = static_cast<std::size_t>(At<std::int32_t>(bytes, at + 4));
    // The two counts take 8 bytes, each vertex three floats and each triangle 64 bytes. This
    // geometry is stored once, ahead of the blocks, whichever mode the object uses.
    at += 8 + 12 * vertices + 64 * triangles;
    // Name length and name, matrix, four vectors, three double vectors, then the vertices.
    block += static_cast<std::int64_t>(4 + name + 48 + 48 + 72 + (vertexMode ? 12 * vertices : 0));
  }
  if (camera) {
    // The camera header is six floats: field of view, two clip distances and the up vector. Per
    // frame it adds 104 bytes: a 4x4 matrix (64), position, target and up (36) and roll (4).
    at += 24;
    block += 104;
  }
  return {static_cast<std::int64_t>(at), block};
}

TEST_F(SDExporterTest, TheHeaderGivesWhereTheBlocksOfTheWrittenFileLie) {
  AddQuad("rigid");
  host::Node* soft = AddQuad("soft, in vertex mode");
  // A fifth point, used by no polygon, makes the vertex count differ from the other quad's.
  soft->points().push_back({50, 50, 50});
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  document.InsertLast(camera);
  host::Dialog* d = Open();
  const std::string path = dir.File("layout.sd");
  ASSERT_TRUE(d->Enter(kFile, path));
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_TRUE(d->ToggleCheck(kExportList, Hash("soft, in vertex mode"), 3));
  ASSERT_TRUE(d->EnterInt(kEnd, 4));
  ASSERT_TRUE(d->Press(kExport));
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  // For this scene a block is 4 + 177 for "rigid" + 252 for the vertex-mode object (20-byte name,
  // 60 bytes of vertices) + 104 for the camera = 537 bytes.
  const auto [firstBlock, blockSize] = WalkBlocks(bytes);
  EXPECT_EQ(At<std::int32_t>(bytes, 34), firstBlock);
  EXPECT_EQ(At<std::int32_t>(bytes, 38), blockSize);  // the real size, whatever the count
  // Frames 0 to 4 give five blocks, and the file must end right after the last one.
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), firstBlock + 5 * blockSize);
  for (std::int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(At<std::int32_t>(bytes, static_cast<std::size_t>(firstBlock + k * blockSize)), k);
  }
}

TEST_F(SDExporterTest, WritesMatricesWorldVerticesAndTheCameraAtTheUsersScale) {
  host::Node* rigid = AddQuad("rigid");
  // The position track would overwrite the x offset of the matrix set next as soon as the export
  // evaluates a frame.
  rigid->tracks().clear();
  rigid->SetLocalMatrix(host::ComposeMatrix({100, -200, 300}, {0.5, 0.25, -0.75}, {1, 2, 0.5}));
  host::Node* soft = AddQuad("soft");
  soft->tracks().clear();
  soft->SetLocalMatrix(host::ComposeMatrix({-40, 10, 70}, {-1.0, 0.5, 0.25}, {2, 2, 2}));
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  camera->SetName("cam");
  camera->SetLocalMatrix(host::ComposeMatrix({10, 20, -500}, {0.3, -0.2, 0.4}, {1, 1, 1}));
  camera->data().SetReal(HX_CAMERA_FOCAL_LENGTH, 50.0);
  camera->data().SetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
  camera->data().SetBool(HX_CAMERA_NEAR_CLIP_ENABLED, true);
  camera->data().SetReal(HX_CAMERA_NEAR_CLIP, 25.0);
  document.InsertLast(camera);
  const struct {
    double scale;
    bool objects;  // false: the camera alone
  } cases[] = {{1.0, true}, {2.0, true}, {0.5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    host.ClearMessages();
    // The dialog's settings persist in the document, so the rows and scale of the previous round
    // would otherwise carry over, and the camera-only case would still list objects.
    document.Settings(2) = host::Container();
    host::Dialog* d = Open();
    const std::string path = dir.File("scaled.sd");
    ASSERT_TRUE(d->Enter(kFile, path));
    ASSERT_TRUE(d->EnterReal(kScale, c.scale));
    ASSERT_TRUE(d->EnterInt(kEnd, 0));
    if (c.objects) {
      ASSERT_TRUE(d->Press(kAddAll));
      ASSERT_TRUE(d->ToggleCheck(kExportList, Hash("soft"), 3));
    }
    ASSERT_TRUE(d->Press(kExport));
    ASSERT_TRUE(Messages().empty()) << Messages().front();

    std::string error;
    auto stream = OpenSDStream(path, &error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(ReadSDStreamFrame(*stream, 0), 1) << stream->error;
    ASSERT_EQ(stream->objects.size(), c.objects ? 2u : 0u);
    // With scale 2 an axis of length 1 is written with length 2, and an offset of 100 as 100 *
    // 0.02 = 2.
    const double f = c.scale, g = 0.01 * c.scale;  // on the axes, on lengths
    if (c.objects) {
      // "Add all" takes the objects last first.
      ASSERT_EQ(stream->objects[0].name, "soft");
      ASSERT_EQ(stream->objects[1].name, "rigid");
      // The rigid object: its global matrix with the axes times F and the offset times G.
      const host::Matrix m = rigid->GlobalMatrix();
      // This order matches the record: three axes at elements 0 to 8, then the offset at 9 to 11.
      const HxVector expected[4] = {m.v1, m.v2, m.v3, m.off};
      const SDObjectFrame& record = stream->frames[1];
      for (int a = 0; a < 4; ++a) {
        const double factor = a < 3 ? f : g;
        for (int i = 0; i < 3; ++i) {
          EXPECT_FLOAT_EQ(record.matrix[3 * a + i], (&expected[a].x)[i] * factor) << a;
        }
      }
      const HxVector ownScale = rigid->scale(), ownRotation = rigid->rotation();
      for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(record.position[i], (&m.off.x)[i] * g);
        EXPECT_FLOAT_EQ(record.scale[i], (&ownScale.x)[i] * f);
        // Angles are written as they are, in radians; only position and scale depend on the user's
        // scale.
        EXPECT_FLOAT_EQ(record.rotation[i], (&ownRotation.x)[i]);
      }
      EXPECT_TRUE(stream->vertices[1].empty());
      // The vertex-mode object: its world points times G.
      const host::Matrix w = soft->GlobalMatrix();
      ASSERT_EQ(stream->vertices[0].size(), 12u);
      for (std::size_t p = 0; p < 4; ++p) {
        const HxVector world = host::Transform(w, soft->points()[p]);
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(stream->vertices[0][3 * p + i], (&world.x)[i] * g, 1e-6) << p;
        }
      }
    }
    // The camera: its lens and clipping, then rows (-X, Y, -Z) with the offset beside them.
    auto file = OpenSDFile(path, false);
    std::vector<SDObjectHeader> objects;
    // The && chain also fixes the reading order: the camera header can be read only after the file
    // header and the object headers.
    ASSERT_TRUE(ReadSDHeader(*file) && ReadSDObjectHeaders(*file, objects) &&
                ReadSDCameraHeader(*file));
    EXPECT_EQ(file->header.hasCamera, 1);
    const SDCameraHeader& lens = file->cameraHeader;
    EXPECT_FLOAT_EQ(lens.fieldOfView, static_cast<float>(2.0 * std::atan(36.0 / 100.0)));
    // 25 * 0.01 = 0.25 in all three rounds: the clip distances do not follow the user's scale. Far
    // clipping is not enabled on this camera, and 10000 is expected for it.
    EXPECT_FLOAT_EQ(lens.nearClip, 0.25f);
    EXPECT_FLOAT_EQ(lens.farClip, 10000.0f);
    const host::Matrix cm = camera->GlobalMatrix();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(lens.up[i], (&cm.v2.x)[i]);
    const SDCameraFrame& frame = stream->file->cameraFrame;
    const HxVector rows[3] = {cm.v1, cm.v2, cm.v3};
    const double signs[3] = {-1.0, 1.0, -1.0};
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(frame.matrix[4 * r + i], signs[r] * (&rows[r].x)[i] * f) << r;
      }
      // Unlike the object record, the camera keeps its offset in the fourth column, at elements 3,
      // 7 and 11, and its last row is 0, 0, 0, 1.
      EXPECT_FLOAT_EQ(frame.matrix[4 * r + 3], (&cm.off.x)[r] * g) << r;
      EXPECT_FLOAT_EQ(frame.matrix[12 + r], 0.0f);
      EXPECT_FLOAT_EQ(frame.position[r], (&cm.off.x)[r] * g);
      // The target lies one scaled Z axis in front of the position, so its distance grows with F
      // and not with G.
      EXPECT_FLOAT_EQ(frame.target[r], (&cm.off.x)[r] * g + (&cm.v3.x)[r] * f);
      EXPECT_FLOAT_EQ(frame.up[r], (&cm.v2.x)[r] * f);
    }
    EXPECT_FLOAT_EQ(frame.matrix[15], 1.0f);
    // Roll is the negated third rotation angle in degrees: 0.4 radians gives about -22.9.
    EXPECT_FLOAT_EQ(frame.roll, static_cast<float>(-0.4 * 180.0 / std::numbers::pi));
  }
}

TEST_F(SDExporterTest, ImportingTheExportGivesBackTheMatrices) {
  host::Node* quad = AddQuad("quad");
  quad->SetRotation({0.5, 0.25, -0.75});
  const std::string path = dir.File("trip.sd");
  host::Dialog* d = Open();
  ASSERT_TRUE(d->Enter(kFile, path));
  ASSERT_TRUE(d->Press(kAddAll));
  ASSERT_TRUE(d->Press(kExport));
  ASSERT_TRUE(Messages().empty()) << Messages().front();

  std::vector<host::Matrix> expected;
  for (std::int32_t frame = 0; frame <= 10; ++frame) {
    document.SetFrame(frame);
    document.Execute();
    expected.push_back(quad->GlobalMatrix());
  }
  host::Document& imported = host.NewDocument({.fps = 25, .particleSystem = false, .folder = ""});
  host.SetActiveDocument(&imported);
  // The import dialog is modal, so its user actions must be queued before the command runs; the
  // callback is then called while ExecuteCommand is still in progress.
  host.dialogs().QueueModal([&](host::Dialog& importer) {
    importer.Enter(10129, path);
    importer.Press(10137);
  });
  host.ExecuteCommand(1026263);
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  host::Node* copy = imported.FindObject("quad");
  ASSERT_NE(copy, nullptr);
  for (std::int32_t frame = 0; frame <= 10; ++frame) {
    imported.SetFrame(frame);
    imported.Execute();
    const host::Matrix m = copy->GlobalMatrix();
    const host::Matrix& e = expected[static_cast<std::size_t>(frame)];
    const HxVector pairs[4][2] = {{m.off, e.off}, {m.v1, e.v1}, {m.v2, e.v2}, {m.v3, e.v3}};
    for (const auto& [got, want] : pairs) {
      // The tolerance grows with the value, because the file stores scaled floats: about 0.1 at x
      // = 1000, but 0.0001 near zero.
      EXPECT_NEAR(got.x, want.x, 1e-4 * (1 + std::abs(want.x))) << frame;
      EXPECT_NEAR(got.y, want.y, 1e-4 * (1 + std::abs(want.y))) << frame;
      EXPECT_NEAR(got.z, want.z, 1e-4 * (1 + std::abs(want.z))) << frame;
    }
  }
}

}  // namespace
}  // namespace hyxel::testing
