// Reading SD files in order: the version rules, the component orders, and bad files.

#include <gtest/gtest.h>

#include <cstring>

#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "formats/sd/sd_write.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::SDFixture;

// Everything a sequential reader sees in a file.
struct Scene {
  SDHeader header;
  std::vector<SDObjectHeader> objects;
  // One inner list per object, in header order, with three floats for each vertex laid flat:
  // vertex v starts at index 3 * v.
  std::vector<std::vector<float>> vertices;
  std::vector<std::vector<SDFace>> faces;
  // Filled in only when the header says there is a camera, so look at it only after checking
  // hasCamera.
  SDCameraHeader camera;
  // One block per frame from firstFrame to lastFrame: blocks[2] of a file that starts at frame 3
  // is frame 5.
  std::vector<SDFrameBlock> blocks;
};

// Reads the whole file in order; answers the reason of the first failure, empty when none.
std::string ReadScene(const std::string& path, Scene& scene) {
  std::string error;
  auto file = OpenSDFile(path, false, &error);
  if (file == nullptr) return error;
  // Every read goes on from where the last one ended, so the calls must follow the order of the
  // file: header, each object header with its own geometry, camera header, then the blocks.
  if (!ReadSDHeader(*file)) return file->error;
  scene.header = file->header;
  // The cast needs a count of zero or more, since -1 would become a huge size. ReadSDHeader has to
  // refuse such a header first, which the bad-file test below checks.
  scene.objects.resize(static_cast<std::size_t>(file->header.objectCount));
  for (SDObjectHeader& object : scene.objects) {
    if (!ReadSDObjectHeader(*file, object)) return file->error;
    // The next emplace_back may move the outer list's elements, so this reference serves one
    // object only and is taken anew on each pass.
    auto& vertices = scene.vertices.emplace_back();
    for (std::int32_t v = 0; v < object.vertexCount; ++v) {
      if (!ReadSDVertex(*file)) return file->error;
      // The file object holds one vertex at a time, so its floats are copied out before the next
      // read.
      vertices.insert(vertices.end(), std::begin(file->vertex), std::end(file->vertex));
    }
    auto& faces = scene.faces.emplace_back();
    for (std::int32_t t = 0; t < object.triangleCount; ++t) {
      if (!ReadSDFace(*file)) return file->error;
      faces.push_back(file->face);
    }
  }
  if (file->header.hasCamera != 0) {
    if (!ReadSDCameraHeader(*file)) return file->error;
    scene.camera = file->cameraHeader;
  }
  // Both ends count: frames 3 to 5 give three blocks. The object headers go into every call
  // because they hold the vertex mode and the counts that decide what a block contains.
  for (std::int32_t f = file->header.firstFrame; f <= file->header.lastFrame; ++f) {
    if (!ReadSDFrameBlock(*file, scene.objects, scene.blocks.emplace_back())) return file->error;
  }
  // Every read may succeed and still have taken too few bytes; that shows here as a rest.
  if (file->reader->remaining() != 0) return "bytes left after the last block";
  return "";
}

// A rigid object (mode 0) stands beside a vertex-animated one (mode 1) with other vertex and
// triangle counts, so data taken from the wrong object shows. Starting at frame 3 keeps frame
// numbers apart from block indexes.
SDFixture TwoObjectScene(float version) {
  SDFixture fixture;
  fixture.version = version;
  fixture.camera = true;
  fixture.firstFrame = 3;
  fixture.lastFrame = 5;
  fixture.objects = {{"Rigid", 0, 3, 1, "maps/wood.png"}, {"Melt", 1, 4, 2, ""}};
  return fixture;
}

// With `present` false the field is one the file's version does not hold, and all three components
// must read 0. The parameters are references to arrays of exactly three floats, so an array of
// another length does not compile.
void ExpectVector(const float (&actual)[3], const float (&expected)[3], bool present) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(actual[i], present ? expected[i] : 0.0f) << i;
}

// The same scene is written in each version and compared with the full fixture. What a version
// lacks must come back empty or zero, not as bytes that belong to the next field.
TEST(SDReadTest, EveryVersionReadsBackTheFieldsItHoldsAndNothingElse) {
  for (float version : {6.0f, 5.0f, 4.0f, 2.5f, 1.0f}) {
    SCOPED_TRACE(version);
    testing::TempDir dir;
    const std::string path = dir.File("scene.sd");
    const SDFixture fixture = TwoObjectScene(version);
    testing::WriteSDFixture(path, fixture);
    Scene scene;
    // An ASSERT, because the checks below index into lists that a failed read leaves short.
    ASSERT_EQ(ReadScene(path, scene), "");

    // Each flag names the first version that holds a field, and later versions keep it. So 2.5 has
    // the camera but no texture path or uvw, and 1.0 has none of the five.
    const bool camera = version >= 2.0f, texture = version >= 3.0f, doubles = version >= 4.0f,
               names = version >= 5.0f, up = version >= 6.0f;
    EXPECT_EQ(scene.header.version, version);
    EXPECT_EQ(scene.header.hasCamera, camera ? 1 : 0);
    EXPECT_EQ(scene.header.firstFrameOffset != 0, names);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0].name, "Rigid");
    EXPECT_EQ(scene.objects[0].texturePath, texture ? "maps/wood.png" : "");
    EXPECT_EQ(scene.objects[1].vertexCount, 4);
    EXPECT_EQ(scene.objects[1].triangleCount, 2);
    EXPECT_EQ(scene.vertices[1], testing::SDFixtureGeometryVertices(1, 4));
    // The last face of the last object: a wrong size for anything stored before it would shift
    // these values.
    const SDFace face = testing::SDFixtureFace(1, 1, 4);
    EXPECT_EQ(scene.faces[1][1].c, face.c);
    EXPECT_EQ(scene.faces[1][1].uvw[8], texture ? face.uvw[8] : 0.0f);
    EXPECT_EQ(scene.faces[1][1].faceFlag, 1);
    // From 2.0 up to 6.0 the camera is there, but its up vector must read as zeros.
    if (camera) ExpectVector(scene.camera.up, testing::SDFixtureCameraHeader().up, up);

    ASSERT_EQ(scene.blocks.size(), 3u);
    // The last of three blocks. The fixture helpers count frames from 0, so their index 2 stands
    // for frame number 5.
    const SDFrameBlock& block = scene.blocks[2];
    EXPECT_EQ(block.frameNumber, 5);
    for (std::size_t i = 0; i < 2; ++i) {
      const SDObjectFrame expected = testing::SDFixtureObjectFrame(fixture, i, 2);
      const SDObjectFrame& actual = block.objects[i];
      // Records before 5.0 carry no name, so there an object is known by its position in the block
      // alone.
      EXPECT_EQ(actual.name, names ? expected.name : "");
      EXPECT_EQ(std::memcmp(actual.matrix, expected.matrix, sizeof(actual.matrix)), 0);
      ExpectVector(actual.position, expected.position, true);
      ExpectVector(actual.velocity, expected.velocity, true);
      EXPECT_EQ(actual.extra[2][0], doubles ? expected.extra[2][0] : 0.0);
    }
    EXPECT_TRUE(block.vertices[0].empty());
    EXPECT_EQ(block.vertices[1], testing::SDFixtureVertices(fixture, 1, 2));
    EXPECT_EQ(block.hasCamera, camera);
    if (camera) {
      const SDCameraFrame expected = testing::SDFixtureCameraFrame(2);
      EXPECT_EQ(block.camera.matrix[15], expected.matrix[15]);
      // The roll arrives in the same version as the up vector, hence the shared flag.
      EXPECT_EQ(block.camera.roll, up ? expected.roll : 0.0f);
    }
  }
}

TEST(SDReadTest, TheAxisModeDecidesTheStoredComponentOrder) {
  // Stored naturally under axisMode 0, then read as if written under another mode.
  struct Case {
    std::int32_t axisMode;
    // The components of a vector trade first and last: (1, 2, 3) in the file reads as (3, 2, 1).
    bool reversed;
    // Applies to the camera matrix alone; object vectors keep their order in that mode.
    bool cameraRowsSwapped;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{6, true, false},
                        Case{2, false, false}, Case{3, false, true}}) {
    SCOPED_TRACE(c.axisMode);
    testing::TempDir dir;
    const std::string path = dir.File("axes.sd");
    SDFixture fixture = TwoObjectScene(6.0f);
    fixture.axisMode = 0;
    testing::WriteSDFixture(path, fixture);
    auto bytes = testing::ReadFileBytes(path);
    // The header's axis mode is the int32 at byte 43, copied with memcpy because that offset is
    // not a multiple of four. Nothing else in the file changes, so any difference between the
    // cases comes from how the reader treats the mode.
    std::memcpy(bytes.data() + 43, &c.axisMode, 4);
    testing::WriteFileBytes(path, bytes);

    Scene scene;
    ASSERT_EQ(ReadScene(path, scene), "");
    const SDObjectFrame stored = testing::SDFixtureObjectFrame(fixture, 0, 0);
    const SDObjectFrame& read = scene.blocks[0].objects[0];
    EXPECT_EQ(read.matrix[0], stored.matrix[0]);  // the matrix keeps its order always
    // The middle component is the same in either order and would prove nothing, so only the outer
    // two are checked.
    EXPECT_EQ(read.rotation[0], c.reversed ? stored.rotation[2] : stored.rotation[0]);
    EXPECT_EQ(read.rotation[2], c.reversed ? stored.rotation[0] : stored.rotation[2]);
    EXPECT_EQ(read.extra[1][0], c.reversed ? stored.extra[1][2] : stored.extra[1][0]);
    const SDCameraFrame camera = testing::SDFixtureCameraFrame(0);
    const SDCameraFrame& readCamera = scene.blocks[0].camera;
    // With 2 stored in matrix[1] and 5 in matrix[9], mode 3 reads -5 and 2: the two trade places
    // and the one that lands in matrix[1] changes sign.
    EXPECT_EQ(readCamera.matrix[1], c.cameraRowsSwapped ? -camera.matrix[9] : camera.matrix[1]);
    EXPECT_EQ(readCamera.matrix[9], c.cameraRowsSwapped ? camera.matrix[1] : camera.matrix[9]);
    EXPECT_EQ(readCamera.matrix[3], camera.matrix[3]);  // offsets stay
  }
}

TEST(SDReadTest, AVertexModeByteOtherThanOneMeansARigidObject) {
  testing::TempDir dir;
  const std::string path = dir.File("mode.sd");
  SDFixture fixture;
  fixture.objects = {{"Odd", 2, 3, 1, ""}};
  testing::WriteSDFixture(path, fixture);  // no vertices in the blocks for mode 2
  Scene scene;
  ASSERT_EQ(ReadScene(path, scene), "");
  // 172 bytes that do not depend on the name, plus the three letters of "Odd".
  EXPECT_EQ(scene.objects[0].frameRecordSize, 172 + 3);
  EXPECT_TRUE(scene.blocks[0].vertices[0].empty());
}

// Found by fuzzing: a vertex-animated object without vertices decoded its empty list of
// frame vertices by copying to no memory at all.
TEST(SDReadTest, AVertexAnimatedObjectWithoutVerticesReadsEveryFrame) {
  testing::TempDir dir;
  const std::string path = dir.File("empty.sd");
  SDFixture fixture;
  fixture.lastFrame = 2;
  // "Wave" follows the empty object, so a wrong size for the empty one would shift every value of
  // "Wave".
  fixture.objects = {{"Empty", 1, 0, 0, ""}, {"Wave", 1, 3, 1, ""}};
  testing::WriteSDFixture(path, fixture);
  Scene scene;
  ASSERT_EQ(ReadScene(path, scene), "");
  ASSERT_EQ(scene.blocks.size(), 3u);
  for (const SDFrameBlock& block : scene.blocks) {
    EXPECT_TRUE(block.vertices[0].empty());
    // Three vertices of three floats each.
    EXPECT_EQ(block.vertices[1].size(), 9u);
  }
  auto stream = OpenSDStream(path);
  ASSERT_NE(stream, nullptr);
  // The stream finds a frame by computed layout instead of reading up to it, so the empty list has
  // to work on that path as well.
  EXPECT_EQ(ReadSDStreamFrame(*stream, 2), 1) << stream->error;
}

// Every field of an object frame record, compared exactly.
void ExpectFrame(const SDObjectFrame& actual, const SDObjectFrame& expected) {
  EXPECT_EQ(actual.name, expected.name);
  EXPECT_EQ(std::memcmp(actual.matrix, expected.matrix, sizeof(actual.matrix)), 0);
  ExpectVector(actual.position, expected.position, true);
  ExpectVector(actual.rotation, expected.rotation, true);
  ExpectVector(actual.scale, expected.scale, true);
  ExpectVector(actual.velocity, expected.velocity, true);
  // Comparing bytes also tells 0.0 from -0.0, which EXPECT_EQ on numbers would let pass.
  EXPECT_EQ(std::memcmp(actual.extra, expected.extra, sizeof(actual.extra)), 0);
}

TEST(SDReadTest, BlocksThatCrossTheReadBufferReadLikeAllOthers) {
  // Blocks of about 12 KB, so that some of them span the end of the reader's 1 MiB buffer.
  testing::TempDir dir;
  const std::string path = dir.File("long.sd");
  SDFixture fixture;
  fixture.camera = true;
  // 120 blocks with 1000 vertices of 12 bytes come to at least 1,440,000 bytes, more than the
  // 1,048,576 the buffer holds. With fewer frames or vertices the test could pass without ever
  // crossing its end.
  fixture.lastFrame = 119;
  fixture.objects = {{"Wall", 0, 3, 1, ""}, {"Fluid", 1, 1000, 1, ""}};
  testing::WriteSDFixture(path, fixture);
  Scene scene;
  ASSERT_EQ(ReadScene(path, scene), "");
  ASSERT_EQ(scene.blocks.size(), 120u);
  for (std::int32_t k = 0; k < 120; ++k) {
    SCOPED_TRACE(k);
    const SDFrameBlock& block = scene.blocks[static_cast<std::size_t>(k)];
    EXPECT_EQ(block.frameNumber, k);
    ExpectFrame(block.objects[0], testing::SDFixtureObjectFrame(fixture, 0, k));
    ExpectFrame(block.objects[1], testing::SDFixtureObjectFrame(fixture, 1, k));
    EXPECT_TRUE(block.vertices[0].empty());
    EXPECT_EQ(block.vertices[1], testing::SDFixtureVertices(fixture, 1, k));
    const SDCameraFrame camera = testing::SDFixtureCameraFrame(k);
    // This covers the whole camera struct at once, and holds only while its members can be
    // compared as bytes; a std::string among them would break it.
    EXPECT_EQ(std::memcmp(&block.camera, &camera, sizeof(camera)), 0);
  }
}

TEST(SDReadTest, FrameRecordNamesAreReadAsStoredEvenWhenTheyDifferFromTheHeader) {
  // Blocks of 179 bytes from byte 216, each starting with its number, then the name length
  // and the name. Block 1 carries another name of the same length; block 0 a longer one,
  // which makes that block two bytes longer than the object headers say.
  testing::TempDir dir;
  const std::string path = dir.File("names.sd");
  SDFixture fixture;
  fixture.objects = {{"Obj", 0, 3, 1, "t"}};
  testing::WriteSDFixture(path, fixture);
  auto bytes = testing::ReadFileBytes(path);
  // The offsets below count on this layout, so any change to the fixture or the format must stop
  // the test here.
  ASSERT_EQ(bytes.size(), 216u + 3 * 179u);
  // Skips the four bytes of block 1's number and the four of its name length. This must come
  // before the insertion below, which moves block 1 by two bytes.
  std::memcpy(bytes.data() + 216 + 179 + 8, "Obk", 3);
  const std::int32_t longer = 5;
  std::memcpy(bytes.data() + 220, &longer, 4);
  // Byte 227 is 224, where the name of block 0 starts, plus the three letters of "Obj". The new
  // letters go right behind them and make the five that the length now promises.
  bytes.insert(bytes.begin() + 227, {std::uint8_t{'x'}, std::uint8_t{'y'}});
  testing::WriteFileBytes(path, bytes);

  Scene scene;
  ASSERT_EQ(ReadScene(path, scene), "");
  ASSERT_EQ(scene.blocks.size(), 3u);
  const char* names[] = {"Objxy", "Obk", "Obj"};
  for (std::int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Only the name may differ; all other fields of the record must read as if nothing had been
    // changed.
    SDObjectFrame expected = testing::SDFixtureObjectFrame(fixture, 0, k);
    expected.name = names[k];
    ExpectFrame(scene.blocks[static_cast<std::size_t>(k)].objects[0], expected);
  }
  // Read by the computed layout, the longer record is refused with where it ends.
  std::string error;
  auto stream = OpenSDStream(path, &error);
  ASSERT_NE(stream, nullptr) << error;
  // Block 0 should end at 216 + 179 = 395, and the two added letters move its end to 397.
  EXPECT_EQ(ReadSDStreamFrame(*stream, 0), 0);
  EXPECT_NE(stream->error.find("the frame record ends at byte 397, but the object headers put "
                               "its end at byte 395"),
            std::string::npos)
      << stream->error;
}

// A one-object scene: header 0..82, object header 83..115 (name length at 96, vertex count
// at 108, triangle count at 112), geometry to 216, then two blocks of 179 bytes.
struct Corruption {
  const char* what;
  std::size_t offset;  // where an int32 is replaced; 0 to cut the file instead
  std::int32_t value;  // the int32, or the length the file is cut to
  const char* error;   // expected in the reason
  bool headers;        // the headers are bad, so opening for random access fails too
};

TEST(SDReadTest, BadCountsLengthsAndShortFilesFailWithAReason) {
  // The sizes in the reasons can be worked out: a vertex takes 12 bytes and a triangle 64, so
  // 100000000 vertices and one triangle need 1200000064. A frame record has 168 bytes after its
  // name, so a name of 1 << 30 bytes needs 1073741992.
  const Corruption cases[] = {
      {"version not a number", 30, 0x7fc00000, "the version is not a number (at byte 30)", true},
      {"last frame before the first", 79, -5,
       "the last frame -5 is before the first frame 0 (at byte 79)", true},
      {"negative object count", 71, -1, "object count is negative (-1) (at byte 71)", true},
      {"object count beyond the file", 71, 1000000,
       "the headers of 1000000 objects needs 29000000 bytes at byte 83, but the file ends at byte "
       "574",
       true},
      {"negative name length", 96, -5, "object name has a negative length (-5) (at byte 96)", true},
      {"name beyond the file", 96, 0x7fffffff, "object name needs 2147483647 bytes at byte 100",
       true},
      {"negative vertex count", 108, -1, "vertex count is negative (-1)", true},
      {"vertices beyond the file", 108, 100000000,
       "the geometry of object \"Obj\" needs 1200000064 bytes at byte 116", true},
      {"triangles beyond the file", 112, 0x10000000, "the geometry of object \"Obj\" needs", true},
      {"negative frame name length", 220, -3,
       "frame record name has a negative length (-3) (at byte 220)", false},
      {"frame name beyond the file", 220, 1 << 30,
       "frame record needs 1073741992 bytes at byte 224", false},
      {"file cut inside a block", 0, 300,
       "frame record needs 171 bytes at byte 224, but the file ends at byte 300", false},
      {"file cut inside the geometry", 0, 150, "the geometry of object \"Obj\" needs 100 bytes",
       true},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string path = dir.File("bad.sd");
    SDFixture fixture;
    // Frames 0 and 1 make two blocks, so the file ends at 216 + 2 * 179 = 574, the end named in
    // the cases above.
    fixture.lastFrame = 1;
    fixture.objects = {{"Obj", 0, 3, 1, "t"}};
    testing::WriteSDFixture(path, fixture);
    auto bytes = testing::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 216u + 2 * 179u);
    if (c.offset == 0) {
      bytes.resize(static_cast<std::size_t>(c.value));
    } else {
      std::memcpy(bytes.data() + c.offset, &c.value, 4);
    }
    testing::WriteFileBytes(path, bytes);

    Scene scene;
    // The second ReadScene runs only when the check fails, to print the reason that came instead.
    EXPECT_NE(ReadScene(path, scene).find(c.error), std::string::npos) << ReadScene(path, scene);
    std::string error;
    auto stream = OpenSDStream(path, &error);
    // Opening looks at the headers and the file's length but not into the blocks, so a bad name
    // length inside a block does not stop it.
    EXPECT_EQ(stream == nullptr, c.headers) << error;
    if (c.headers) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else if (stream != nullptr && c.offset == 0) {
      // A cut block refuses its frame only, with the reason.
      EXPECT_EQ(ReadSDStreamFrame(*stream, 0), 0);
      // Block 0 runs from byte 216 to 395, so a cut at 300 falls inside it.
      EXPECT_NE(stream->error.find("the file ends at byte 300"), std::string::npos)
          << stream->error;
    }
  }
}

}  // namespace
}  // namespace hyxel
