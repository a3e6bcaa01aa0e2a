// The bytes the writers produce: field offsets, record sizes and the stored component order.

#include <gtest/gtest.h>

#include <cstring>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_write.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::SDFixture;

// Copies the bytes out because fields sit at unaligned offsets such as 43 and 71, where a cast
// pointer would be undefined behaviour. The value is taken in the host's byte order, and the
// caller must keep offset + sizeof(T) within the vector.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

TEST(SDLayoutTest, OneRigidObjectWithoutCameraHasTheDocumentedOffsetsAndSizes) {
  testing::TempDir dir;
  const std::string path = dir.File("one.sd");
  SDFixture fixture;
  fixture.objects = {{"Cube", 0, 3, 1, "tex.png"}};
  fixture.lastFrame = 1;  // two blocks
  testing::WriteSDFixture(path, fixture);
  const auto bytes = testing::ReadFileBytes(path);

  const std::size_t header = 29 + 4 + 7;  // object header with its name and texture path
  const std::size_t b0 = 83 + header + 36 + 64;
  const std::size_t bs = 4 + 172 + 4;
  ASSERT_EQ(bytes.size(), b0 + 2 * bs);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data()), "fixture scene");
  EXPECT_EQ(At<float>(bytes, 30), 6.0f);
  // Bytes 34 and 38 hold what the writer of the file put there; the SD exporter's values are
  // checked against a walk of its own files.
  EXPECT_EQ(bytes[42], 0);
  EXPECT_EQ(At<std::int32_t>(bytes, 43), 6);
  EXPECT_EQ(At<std::int32_t>(bytes, 71), 1);
  EXPECT_EQ(At<std::int32_t>(bytes, 75), 0);
  EXPECT_EQ(At<std::int32_t>(bytes, 79), 1);
  // Object header: mode, colour, name, texture path, counts.
  EXPECT_EQ(At<std::int32_t>(bytes, 83 + 13), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 83 + 17, 4), "Cube");
  EXPECT_EQ(At<std::int32_t>(bytes, 83 + 21), 7);
  EXPECT_EQ(At<std::int32_t>(bytes, 83 + 32), 3);
  EXPECT_EQ(At<std::int32_t>(bytes, 83 + 36), 1);
  // The face's edge and face flags are written as 1.
  const std::size_t face = 83 + header + 36;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(At<std::int32_t>(bytes, face + 48 + 4 * i), 1);
  // Second block: its number, then the record with name, matrix, vectors third component first.
  const std::size_t block = b0 + bs;
  EXPECT_EQ(At<std::int32_t>(bytes, block), 1);
  const SDObjectFrame expected = testing::SDFixtureObjectFrame(fixture, 0, 1);
  const std::size_t record = block + 4 + 4 + 4;
  EXPECT_EQ(At<float>(bytes, record), expected.matrix[0]);
  EXPECT_EQ(At<float>(bytes, record + 48), expected.position[2]);
  EXPECT_EQ(At<float>(bytes, record + 56), expected.position[0]);
  EXPECT_EQ(At<double>(bytes, record + 96), expected.extra[0][2]);
}

TEST(SDLayoutTest, FacesWrittenWithoutTextureCoordinatesStoreZeros) {
  testing::TempDir dir;
  const std::string path = dir.File("faces.sd");
  auto file = OpenSDFile(path, true);
  ASSERT_NE(file, nullptr);
  // With no objects the header is just its 83 bytes, so the face starts right there.
  file->header.objectCount = 0;
  ASSERT_TRUE(WriteSDHeader(*file));
  SDFace face;  // a face of an object without texture coordinates
  face.a = 0;
  face.b = 1;
  face.c = 2;
  ASSERT_TRUE(WriteSDFace(*file, face));
  // The file is closed before its bytes are read back, so that buffered output has reached the
  // disk.
  ASSERT_TRUE(CloseSDFile(std::move(file)));
  const auto bytes = testing::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 83u + 64u);
  // The three vertex indices take 12 bytes. The nine floats after them end at byte 48, where the
  // flags begin.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(At<float>(bytes, 83 + 12 + 4 * i), 0.0f);
}

TEST(SDLayoutTest, TheSceneNameIsCutTo29BytesAndTerminated) {
  testing::TempDir dir;
  const std::string path = dir.File("name.sd");
  auto file = OpenSDFile(path, true);
  ASSERT_NE(file, nullptr);
  // Forty characters overrun the field: bytes 0 to 28 keep the name, byte 29 ends it, and the next
  // field starts at 30.
  file->header.sceneName = std::string(40, 'n');
  ASSERT_TRUE(WriteSDHeader(*file));
  ASSERT_TRUE(CloseSDFile(std::move(file)));
  const auto bytes = testing::ReadFileBytes(path);
  EXPECT_EQ(bytes[28], 'n');
  EXPECT_EQ(bytes[29], 0);
  auto reader = OpenSDFile(path, false);
  ASSERT_TRUE(ReadSDHeader(*reader));
  EXPECT_EQ(reader->header.sceneName, std::string(29, 'n'));
}

}  // namespace
}  // namespace hyxel
