// Reading chosen frames: SDStream for the whole scene, SDObjectCursor for one object.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/sd/sd_object_cursor.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::SDFixture;

// Frames 10 to 14 of a rigid object, a vertex-animated one and a camera.
SDFixture Scene() {
  // The tests number frames by k, counted from the first: k = 0 is frame 10 and k = 4 is frame 14.
  // Box is rigid and has no vertices in its frame records, while Goo stores its 5 vertices again
  // in every frame.
  SDFixture fixture;
  fixture.camera = true;
  fixture.firstFrame = 10;
  fixture.lastFrame = 14;
  fixture.objects = {{"Box", 0, 3, 1, "box.png"}, {"Goo", 1, 5, 2, ""}};
  return fixture;
}

// The offsets by the documented formulas, for Scene().
constexpr std::int64_t kFirstBlock = 83 + (29 + 3 + 7 + 36 + 64) + (29 + 3 + 60 + 128) + 24;
// A block is its 4-byte number, a record of 172 bytes plus the name for each object, Goo's 5
// vertices at 12 bytes each, and 104 bytes of camera: 4 + 175 + 235 + 104 = 518. The first block
// starts at 466, so frame 13, with k = 3, starts at 466 + 3 * 518 = 2020.
constexpr std::int64_t kBlockSize = 4 + (172 + 3) + (172 + 3 + 60) + 104;

// Compares a loaded stream with values worked out afresh from the fixture. It expects the object
// order of Scene(), with the rigid object at index 0 and the animated one at index 1. Here k
// counts from the first frame and is not the frame number.
void ExpectFrame(const SDStream& stream, const SDFixture& fixture, std::int32_t k) {
  EXPECT_TRUE(stream.loaded);
  EXPECT_EQ(stream.file->frameNumber, fixture.firstFrame + k);
  for (std::size_t i = 0; i < fixture.objects.size(); ++i) {
    const SDObjectFrame expected = testing::SDFixtureObjectFrame(fixture, i, k);
    EXPECT_EQ(stream.frames[i].name, expected.name);
    EXPECT_EQ(std::memcmp(stream.frames[i].matrix, expected.matrix, sizeof(expected.matrix)), 0);
    EXPECT_EQ(stream.frames[i].scale[0], expected.scale[0]);
  }
  EXPECT_TRUE(stream.vertices[0].empty());
  EXPECT_EQ(stream.vertices[1], testing::SDFixtureVertices(fixture, 1, k));
  EXPECT_EQ(stream.file->cameraFrame.roll, testing::SDFixtureCameraFrame(k).roll);
}

// Overwrites four bytes and leaves the file's length alone, so every offset worked out before the
// patch still holds.
void Patch(const std::string& path, std::int64_t offset, std::int32_t value) {
  auto bytes = testing::ReadFileBytes(path);
  std::memcpy(bytes.data() + offset, &value, 4);
  testing::WriteFileBytes(path, bytes);
}

TEST(SDStreamTest, ReadsAnyFrameFromItsOwnBlockInAnyOrder) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  const SDFixture fixture = Scene();
  testing::WriteSDFixture(path, fixture);
  std::string error;
  auto stream = OpenSDStream(path, &error);
  ASSERT_NE(stream, nullptr) << error;
  CloseSDFileStream(*stream->file);  // as the callers do; each read reopens the file
  EXPECT_EQ(SDStreamFrameOffset(*stream, 0), kFirstBlock);
  EXPECT_EQ(SDStreamFrameOffset(*stream, 3), kFirstBlock + 3 * kBlockSize);
  EXPECT_NE(stream->file->header.frameBlockSize, kBlockSize);  // the stored size is not used

  // A block before the ones read is unreadable: reading frame k never touches it.
  Patch(path, kFirstBlock + 4, 1 << 30);
  const std::byte* buffer = nullptr;
  // The order jumps backwards and forwards so that no read can lean on where the last one stopped.
  // The patched k = 0 is left out and tried after the loop.
  for (std::int32_t k : {4, 2, 3, 1}) {
    SCOPED_TRACE(k);
    ASSERT_EQ(ReadSDStreamFrame(*stream, fixture.firstFrame + k), 1) << stream->error;
    ExpectFrame(*stream, fixture, k);
    EXPECT_EQ(stream->file->stream, nullptr);  // closed again
    // The read buffer outlives the closed file and serves every later frame.
    ASSERT_FALSE(stream->file->readBuffer.empty());
    if (buffer == nullptr) buffer = stream->file->readBuffer.data();
    EXPECT_EQ(stream->file->readBuffer.data(), buffer);
  }
  // The patch put 1073741824 where the block keeps the length of Box's name. The message asks for
  // 168 bytes more, which is the 172-byte record without the 4 bytes of the length itself.
  // Searching backwards from position 0 only matches a prefix, so the byte offset at the end of
  // the message is left open.
  EXPECT_EQ(ReadSDStreamFrame(*stream, fixture.firstFrame), 0);
  EXPECT_FALSE(stream->loaded);
  EXPECT_EQ(stream->error.rfind("frame 10: object \"Box\": frame record needs 1073741992 bytes at "
                                "byte ",
                                0),
            0u)
      << stream->error;
  FreeSDStream(std::move(stream));
}

TEST(SDStreamTest, BlocksLargerThanTheReadBufferReadInFullInAnyOrder) {
  // 1.2 MB of vertices a frame, between two rigid objects.
  testing::TempDir dir;
  const std::string path = dir.File("fluid.sd");
  SDFixture fixture;
  fixture.camera = true;
  fixture.lastFrame = 1;
  fixture.objects = {{"Floor", 0, 3, 1, ""}, {"Fluid", 1, 100'000, 1, ""}, {"Lid", 0, 3, 1, ""}};
  testing::WriteSDFixture(path, fixture);
  auto stream = OpenSDStream(path);
  ASSERT_NE(stream, nullptr);
  SDFile& file = *stream->file;
  std::vector<SDObjectHeader> objects = stream->objects;
  // The camera header lies between the object headers and the first frame block. Reading in order
  // has to pass it first, or the first block would be read from the wrong place.
  ASSERT_EQ(ReadSDCameraHeader(file), 1);
  for (std::int32_t k = 0; k < 2; ++k) {  // in order through the file left open
    SDFrameBlock block;
    ASSERT_EQ(ReadSDFrameBlock(file, objects, block), 1) << file.error;
    EXPECT_EQ(block.vertices[1], testing::SDFixtureVertices(fixture, 1, k)) << k;
    // Lid's record comes after the 1.2 MB of vertices, so a correct matrix shows that reading went
    // on at the right byte after the large part.
    EXPECT_EQ(block.objects[2].matrix[11], testing::SDFixtureObjectFrame(fixture, 2, k).matrix[11]);
    EXPECT_EQ(block.camera.roll, testing::SDFixtureCameraFrame(k).roll);
  }
  // Going from 1 back to 0 makes the stream seek to each block instead of just reading on.
  for (std::int32_t k : {1, 0}) {
    SCOPED_TRACE(k);
    ASSERT_EQ(ReadSDStreamFrame(*stream, k), 1) << stream->error;
    EXPECT_EQ(stream->vertices[1], testing::SDFixtureVertices(fixture, 1, k));
    EXPECT_TRUE(stream->vertices[2].empty());
    EXPECT_EQ(stream->frames[2].name, "Lid");
    EXPECT_EQ(stream->frames[2].matrix[11],
              testing::SDFixtureObjectFrame(fixture, 2, k).matrix[11]);
    EXPECT_EQ(stream->file->cameraFrame.roll, testing::SDFixtureCameraFrame(k).roll);
  }
}

TEST(SDStreamTest, FramesOutsideTheRangeClearLoadedAndKeepTheRecords) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  const SDFixture fixture = Scene();
  testing::WriteSDFixture(path, fixture);
  auto stream = OpenSDStream(path);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(ReadSDStreamFrame(*stream, 12), 1);
  // These are the frames next to either end of 10 to 14. Asking for them is not an error: the
  // result is 1 and only the loaded flag is cleared. Callers must therefore check the flag as well
  // as the result before they use the records, which still belong to frame 12.
  for (std::int32_t frame : {9, 15}) {
    EXPECT_EQ(ReadSDStreamFrame(*stream, frame), 1);
    EXPECT_FALSE(stream->loaded);
    EXPECT_EQ(stream->file->frameNumber, 12);
    EXPECT_EQ(stream->frames[1].matrix[0], testing::SDFixtureObjectFrame(fixture, 1, 2).matrix[0]);
  }
}

TEST(SDStreamTest, AFileGoneOrChangedSinceOpeningFailsTheRead) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  SDFixture fixture = Scene();
  testing::WriteSDFixture(path, fixture);
  auto stream = OpenSDStream(path);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(ReadSDStreamFrame(*stream, 11), 1);

  // Gone: 0, and the previous frame stays loaded.
  std::remove(path.c_str());
  // The file is missed before anything is overwritten, so frame 11 stays loaded and usable. A
  // failure inside a block, as at the end of this test, clears the flag instead.
  EXPECT_EQ(ReadSDStreamFrame(*stream, 12), 0);
  EXPECT_EQ(stream->error, "cannot open " + path + ": No such file or directory");
  EXPECT_TRUE(stream->loaded);
  ExpectFrame(*stream, fixture, 1);

  // Rewritten with another layout (the objects the other way round) and fewer frames: the
  // headers are read again, so frames come from the new file's blocks, and frame 14 now lies
  // outside its range.
  SDFixture rewritten = fixture;
  // Swapping the objects leaves the first block at 466 and the block size at 518, but inside a
  // block Box's record moves from byte 4 to byte 239. Offsets kept from the old headers would find
  // the right block and then misread its records.
  std::swap(rewritten.objects[0], rewritten.objects[1]);
  rewritten.lastFrame = 12;
  testing::WriteSDFixture(path, rewritten);
  // The counter is noted first, so that the later comparison shows the headers were read again and
  // not just that the answer changed.
  const std::uint64_t reads = stream->headerReads;
  EXPECT_EQ(ReadSDStreamFrame(*stream, 14), 1);
  EXPECT_FALSE(stream->loaded);
  EXPECT_NE(stream->headerReads, reads);
  ASSERT_EQ(ReadSDStreamFrame(*stream, 12), 1) << stream->error;
  EXPECT_TRUE(stream->loaded);
  EXPECT_EQ(stream->frames[0].name, "Goo");
  EXPECT_EQ(stream->vertices[0], testing::SDFixtureVertices(rewritten, 0, 2));
  EXPECT_EQ(stream->frames[1].name, "Box");
  EXPECT_TRUE(stream->vertices[1].empty());

  // Cut short: the last block no longer fits.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);
  // The missing 10 bytes belong to the camera data at the end of frame 12's block. This failure
  // happens while a block is being read, so the loaded flag is cleared.
  EXPECT_EQ(ReadSDStreamFrame(*stream, 12), 0);
  EXPECT_FALSE(stream->loaded);
  EXPECT_EQ(stream->error.rfind("frame 12: ", 0), 0u) << stream->error;
}

TEST(SDObjectCursorTest, ARewrittenFileIsFollowedByTheObjectsName) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  SDFixture fixture = Scene();
  testing::WriteSDFixture(path, fixture);
  // The cursor takes over the opened file, and the caller provides the record and the vertex
  // vector that each read fills.
  auto cursor = OpenSDObjectCursor(OpenSDFile(path, false), "Box");
  ASSERT_NE(cursor, nullptr);
  SDObjectFrame record;
  std::vector<float> vertices;
  ASSERT_EQ(ReadSDObjectCursorFrame(*cursor, 11, record, vertices), 1) << cursor->error;
  // Box moves behind a larger object that is new.
  fixture.objects.insert(fixture.objects.begin(), {"Blob", 1, 7, 3, ""});
  testing::WriteSDFixture(path, fixture);
  ASSERT_EQ(ReadSDObjectCursorFrame(*cursor, 12, record, vertices), 1) << cursor->error;
  EXPECT_TRUE(cursor->loaded);
  // Box was at index 0 when the cursor was opened. The cursor holds on to the name, so after the
  // rewrite it finds Box at index 1 and takes the offsets from the new headers.
  EXPECT_EQ(cursor->targetIndex, 1);
  const SDObjectFrame expected = testing::SDFixtureObjectFrame(fixture, 1, 2);
  EXPECT_EQ(record.name, "Box");
  EXPECT_EQ(std::memcmp(record.matrix, expected.matrix, sizeof(expected.matrix)), 0);
  // Rewritten without it: nothing to follow, and it is said why.
  fixture.objects.erase(fixture.objects.begin() + 1);
  testing::WriteSDFixture(path, fixture);
  // Only Blob and Goo are left in the file. The file itself opens, so the opened flag stays true,
  // and the read fails because there is no target.
  EXPECT_EQ(ReadSDObjectCursorFrame(*cursor, 12, record, vertices), 0);
  EXPECT_TRUE(cursor->opened);
  EXPECT_EQ(cursor->error, "the cursor follows no object of the file");
}

TEST(SDStreamTest, OpeningRefusesOlderVersionsAndMissingFrameBlocks) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  SDFixture fixture = Scene();
  // The file is complete and well formed; its version alone makes both ways of opening refuse it.
  fixture.version = 5.0f;
  testing::WriteSDFixture(path, fixture);
  std::string error;
  EXPECT_EQ(OpenSDStream(path, &error), nullptr);
  EXPECT_EQ(error,
            "frames can only be read in order in a file of version 5.0; reading a chosen frame "
            "needs version 6.0");
  EXPECT_EQ(OpenSDObjectCursor(OpenSDFile(path, false), "Box", &error), nullptr);
  EXPECT_EQ(error.rfind("frames can only be read in order", 0), 0u);

  fixture.version = 6.0f;
  testing::WriteSDFixture(path, fixture);
  // The dropped byte is the last of frame 14's block. Opening still succeeds, so a cut at the end
  // only shows when that frame is asked for.
  auto bytes = testing::ReadFileBytes(path);
  bytes.resize(bytes.size() - 1);
  testing::WriteFileBytes(path, bytes);
  // The last frame block cut short: both open, the other frames read, that one is refused.
  auto stream = OpenSDStream(path, &error);
  ASSERT_NE(stream, nullptr) << error;
  EXPECT_EQ(ReadSDStreamFrame(*stream, 13), 1) << stream->error;
  EXPECT_EQ(ReadSDStreamFrame(*stream, 14), 0);
  EXPECT_NE(stream->error.find("frame 14"), std::string::npos) << stream->error;
  auto cursor = OpenSDObjectCursor(OpenSDFile(path, false), "Box", &error);
  EXPECT_NE(cursor, nullptr) << error;

  // This leaves 465 bytes, one too few to reach the first block at 466, so no frame could be read
  // and the open itself fails.
  bytes.resize(static_cast<std::size_t>(kFirstBlock) - 1);  // cut before the first block
  testing::WriteFileBytes(path, bytes);
  EXPECT_EQ(OpenSDStream(path, &error), nullptr);
  EXPECT_NE(error.find("the file ends at byte " + std::to_string(kFirstBlock - 1)),
            std::string::npos)
      << error;
  EXPECT_EQ(OpenSDStream(dir.File("none.sd"), &error), nullptr);
  EXPECT_NE(error.find("No such file"), std::string::npos);
}

TEST(SDObjectCursorTest, FollowsTheLastObjectOfANameWhereFindSDObjectAnswersTheFirst) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  SDFixture fixture = Scene();
  fixture.objects.push_back({"Box", 1, 4, 1, ""});  // a second "Box", vertex-animated
  testing::WriteSDFixture(path, fixture);

  auto file = OpenSDFile(path, false);
  ASSERT_NE(file, nullptr);
  // The two lookups disagree when a name occurs twice: this one answers index 0 and the cursor
  // below settles on index 2. An index from one must not be used with the other.
  EXPECT_EQ(FindSDObject(*file, "Box"), 0);

  std::string error;
  auto cursor = OpenSDObjectCursor(OpenSDFile(path, false), "Box", &error);
  ASSERT_NE(cursor, nullptr) << error;
  EXPECT_EQ(cursor->targetIndex, 2);
  ASSERT_NE(cursor->target, nullptr);
  EXPECT_EQ(cursor->target->vertexMode, 1);
  EXPECT_EQ(cursor->layouts.size(), 3u);
  // The second Box adds a header of 144 bytes and 223 bytes to each block, so the first block
  // moves to 610 and a block grows to 741. Its record for k = 3 starts at 610 + 3 * 741 + 4 + 175
  // + 235 = 3247, behind the block number and the records of the two objects before it.
  const std::int64_t firstBlock = kFirstBlock + (29 + 3 + 48 + 64);
  const std::int64_t blockSize = kBlockSize + 172 + 3 + 48;
  EXPECT_EQ(SDObjectFrameOffset(*cursor, 3),
            firstBlock + 3 * blockSize + 4 + (172 + 3) + (172 + 3 + 60));

  SDObjectFrame record;
  std::vector<float> vertices;
  ASSERT_EQ(ReadSDObjectCursorFrame(*cursor, 13, record, vertices), 1) << cursor->error;
  EXPECT_TRUE(cursor->loaded);
  EXPECT_EQ(record.matrix[11], testing::SDFixtureObjectFrame(fixture, 2, 3).matrix[11]);
  EXPECT_EQ(vertices, testing::SDFixtureVertices(fixture, 2, 3));
  // A frame outside the range is answered as the stream answers it: result 1 with the loaded flag
  // cleared.
  EXPECT_EQ(ReadSDObjectCursorFrame(*cursor, 15, record, vertices), 1);
  EXPECT_FALSE(cursor->loaded);
  FreeSDObjectCursor(std::move(cursor));
}

TEST(SDObjectCursorTest, WithoutAMatchingNameThereIsNoTargetToRead) {
  testing::TempDir dir;
  const std::string path = dir.File("scene.sd");
  testing::WriteSDFixture(path, Scene());
  // The name "box" differs from the object's "Box" only in case, so it shows that names are
  // compared exactly.
  for (const char* name : {"", "Nothing", "box"}) {
    SCOPED_TRACE(name);
    auto file = OpenSDFile(path, false);
    EXPECT_EQ(FindSDObject(*file, name), -1);
    EXPECT_EQ(file->error, "");  // not found, not failed
    auto cursor = OpenSDObjectCursor(OpenSDFile(path, false), name);
    // The cursor opens even without a match, so a non-null cursor does not mean there is something
    // to read. Callers can tell from a target index of -1, before a read fails with 0.
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->targetIndex, -1);
    EXPECT_EQ(SDObjectFrameOffset(*cursor, 0), -1);
    SDObjectFrame record;
    std::vector<float> vertices;
    EXPECT_EQ(ReadSDObjectCursorFrame(*cursor, 10, record, vertices), 0);
    EXPECT_EQ(cursor->error, "the cursor follows no object of the file");
  }
}

}  // namespace
}  // namespace hyxel
