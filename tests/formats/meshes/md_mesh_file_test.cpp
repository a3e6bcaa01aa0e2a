// Reading and writing MD mesh frames, and their bad inputs.

#include "formats/meshes/md_mesh_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::MdFileBytes;
using testing::MdFixture;
using testing::MdFixtureChannel;
using testing::TempDir;
using testing::WriteFileBytes;

class MdMeshFileTest : public ::testing::Test {
 protected:
  // Writes the bytes and reads them; the record keeps the outcome in `error`.
  std::unique_ptr<MdMeshRecord> Read(const std::vector<std::uint8_t>& bytes, int expected,
                                     int percentage = 100) {
    WriteFileBytes(path, bytes);
    auto record = OpenMdFile(path, false);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns a record.
    EXPECT_NE(record, nullptr);
    if (record != nullptr) {
      EXPECT_EQ(ReadMd(record.get(), percentage), expected) << record->error;
    }
    return record;
  }

  // Declared before path, whose initializer calls dir.File; members are initialized in declaration
  // order.
  TempDir dir;
  std::string path = dir.File("mesh_0001.md");
};

// One vertex of four floats: three for the velocity, then 7.5 for the pressure. Both channels
// store kind 0, so the reader has to find their kinds, 1 and 10, by name.
MdFixture VelocityAndPressure() {
  MdFixture fixture;
  fixture.channels = {{0, "velocity", "m/s", 6}, {0, "pressure", "", 4}};
  fixture.vertexCount = 1;
  fixture.values = {1.0f, 2.0f, 3.0f, 7.5f};
  return fixture;
}

TEST_F(MdMeshFileTest, ReadsChannelsIntoTheirVertexFields) {
  const auto record = Read(MdFileBytes(VelocityAndPressure()), 1);
  EXPECT_EQ(record->name, "surface");
  EXPECT_EQ(record->channelCount, 2);
  ASSERT_EQ(record->channels.size(), 2u);
  EXPECT_EQ(record->channels[0].kind, 1);
  EXPECT_EQ(record->channels[0].extraText, "m/s");
  EXPECT_EQ(record->channels[1].kind, 10);
  ASSERT_EQ(record->vertices.size(), 1u);
  EXPECT_EQ(record->vertices[0].velocity[2], 3.0f);
  EXPECT_EQ(record->vertices[0].pressure, 7.5f);
  EXPECT_EQ(record->vertices[0].position[0], 0.0f);
}

TEST_F(MdMeshFileTest, PlacesEachChannelKindAsItsTableSays) {
  struct Case {
    MdFixtureChannel channel;
    std::vector<float> values;  // one vertex, then a pressure of 9 to show the alignment
    float MdVertex::*scalar;    // or null, then `vector` with the expected values
    float (MdVertex::*vector)[3];
    float expected[3];
  };
  // How many floats a channel takes depends on its kind as well as its value type: vorticity takes
  // three with type 4 and age takes one with type 6, while texture and an unknown kind take three
  // with 6 and one with 4. Texture's second and third values trade places, so 0.1, 0.2, 0.3 is
  // read as 0.1, 0.3, 0.2. Neighbors leaves its first value out of texture and puts 5 and 6 in the
  // first two components.
  const Case cases[] = {
      {{0, "texture", "", 6}, {0.1f, 0.2f, 0.3f}, nullptr, &MdVertex::texture, {0.1f, 0.3f, 0.2f}},
      {{0, "texture", "", 4}, {0.1f}, nullptr, &MdVertex::texture, {0.1f, 0, 0}},
      {{0, "vorticity", "", 4}, {4, 5, 6}, nullptr, &MdVertex::vorticity, {4, 5, 6}},
      {{0, "position", "", 6}, {4, 5, 6}, nullptr, &MdVertex::position, {4, 5, 6}},
      {{0, "normal", "", 4}, {4}, nullptr, &MdVertex::normal, {4, 0, 0}},
      {{0, "neighbors", "", 6}, {8, 5, 6}, nullptr, &MdVertex::texture, {5, 6, 0}},
      {{0, "age", "", 6}, {2.5f}, &MdVertex::age, nullptr, {2.5f}},
      {{0, "identity", "", 4}, {42}, &MdVertex::identity, nullptr, {42}},
      {{11, "Velocity", "", 4}, {3}, &MdVertex::mass, nullptr, {3}},   // keeps the stored kind
      {{99, "spin", "", 6}, {1, 2, 3}, &MdVertex::age, nullptr, {0}},  // dropped
      {{99, "spin", "", 4}, {1}, &MdVertex::age, nullptr, {0}},
      {{99, "spin", "", 7}, {}, &MdVertex::age, nullptr, {0}},  // consumes nothing
  };
  for (const Case& c : cases) {
    MdFixture fixture;
    fixture.channels = {c.channel, {0, "pressure", "", 4}};
    fixture.vertexCount = 1;
    fixture.values = c.values;
    fixture.values.push_back(9.0f);
    const auto record = Read(MdFileBytes(fixture), 1);
    ASSERT_EQ(record->vertices.size(), 1u) << c.channel.name;
    const MdVertex& vertex = record->vertices[0];
    // Fails when the channel before it took the wrong number of floats: had neighbors taken only
    // two of 8, 5, 6, the pressure would be 6.
    EXPECT_EQ(vertex.pressure, 9.0f) << c.channel.name << " " << c.channel.valueType;
    if (c.scalar != nullptr) {
      EXPECT_EQ(vertex.*c.scalar, c.expected[0]) << c.channel.name;
    } else {
      for (int k = 0; k < 3; ++k) EXPECT_EQ((vertex.*c.vector)[k], c.expected[k]) << c.channel.name;
    }
  }
}

TEST_F(MdMeshFileTest, ReadsFacesReversedAndThinnedByThePercentage) {
  MdFixture fixture;
  fixture.channels = {{0, "position", "", 6}};
  // Ten faces of the form f, f + 1, f + 2 reach vertex 11, so twelve vertices are the fewest that
  // keep every index valid; each takes three position floats, 36 in all.
  fixture.vertexCount = 12;
  fixture.values.assign(36, 1.0f);
  for (std::int32_t f = 0; f < 10; ++f) fixture.faces.push_back({f, f + 1, f + 2});
  fixture.faceCount = 10;
  const auto bytes = MdFileBytes(fixture);
  const auto all = Read(bytes, 1);
  ASSERT_EQ(all->faces.size(), 10u);
  EXPECT_EQ(all->faces[3].a, 3);
  EXPECT_EQ(all->faces[3].c, 5);
  const auto half = Read(bytes, 1, 50);
  EXPECT_EQ(half->keptFaceCount, 5);
  EXPECT_EQ(half->indexCount, 15);
  ASSERT_EQ(half->faces.size(), 5u);
  // The fifth kept face is the file's face 8, so thinning spreads over the mesh and does not just
  // keep the first five.
  EXPECT_EQ(half->faces[4].a, 8);
}

TEST_F(MdMeshFileTest, AnEmptyMeshEndsAfterItsHeader) {
  MdFixture fixture;
  fixture.channels = {{0, "velocity", "", 6}};
  auto bytes = MdFileBytes(fixture);
  bytes.resize(bytes.size() - 20);  // the descriptor is never read
  const auto record = Read(bytes, 1);
  // The header's count is kept though no descriptor was read, so channelCount and channels.size()
  // can differ after a successful read.
  EXPECT_EQ(record->channelCount, 1);
  EXPECT_TRUE(record->channels.empty());
}

TEST_F(MdMeshFileTest, RefusesEveryTruncation) {
  MdFixture fixture = VelocityAndPressure();
  fixture.vertexCount = 3;
  fixture.values.resize(12, 1.0f);
  fixture.faces = {{0, 1, 2}};
  fixture.faceCount = 1;
  const auto bytes = MdFileBytes(fixture);
  // Stops one byte short of the whole file. Each cut must fail with the length of the cut file in
  // its message and leave no partly read vertices.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const auto record = Read({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)}, 0);
    EXPECT_NE(record->error.find("file ends at byte " + std::to_string(size)), std::string::npos)
        << record->error;
    EXPECT_TRUE(record->vertices.empty());
  }
}

TEST_F(MdMeshFileTest, RefusesCountsLengthsAndIndicesTheFileCannotHold) {
  struct Case {
    const char* name;
    void (*spoil)(MdFixture&);
    const char* reason;
  };
  const Case cases[] = {
      {"huge name", [](MdFixture& f) { f.name.clear(); }, "mesh name needs 4294967295 bytes"},
      {"negative channels", [](MdFixture&) {}, "negative channel count"},
      {"many channels", [](MdFixture&) {}, "1000000 channel descriptors needs"},
      {"huge vertices", [](MdFixture& f) { f.vertexCount = 0x7FFFFFFF; },
       "the channel values of 2147483647 vertices needs"},
      {"vertices without values",
       [](MdFixture& f) {
         // Type 7 takes no floats for an unknown kind, so the file's size would put no bound on
         // the vertex count; this needs a rule of its own.
         f.channels = {{99, "spin", "", 7}};
       },
       "3 vertices, but no channel stores a value per vertex"},
      {"face index", [](MdFixture& f) { f.faces[0].b = 3; }, "face 0 refers to vertex 3"},
      {"huge faces", [](MdFixture& f) { f.faceCount = 50000000; }, "50000000 faces needs"},
  };
  for (const Case& c : cases) {
    MdFixture fixture = VelocityAndPressure();
    fixture.vertexCount = 3;
    fixture.values.resize(12, 1.0f);
    fixture.faces = {{0, 1, 2}};
    fixture.faceCount = 1;
    c.spoil(fixture);
    auto bytes = MdFileBytes(fixture);
    const std::string name = c.name;
    // Magic, two bytes, the name's length and the name come before the channel count. Computed
    // after the spoiling, since the huge name case empties the name.
    const std::size_t afterName = 4 + 2 + 4 + fixture.name.size();
    if (name == "huge name") bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xFF;
    // The top byte of the little-endian count, so this sets its sign bit.
    if (name == "negative channels") bytes[afterName + 3] = 0x80;
    if (name == "many channels") {
      // 0x000F4240 with the low byte first is 1000000.
      bytes[afterName] = 0x40, bytes[afterName + 1] = 0x42, bytes[afterName + 2] = 0x0F;
    }
    const auto record = Read(bytes, 0);
    EXPECT_NE(record->error.find(c.reason), std::string::npos) << c.name << ": " << record->error;
  }
  // The word that starts a mesh BIN file, so such a file is turned away by its magic.
  const auto record = Read({0xDA, 0xDA, 0xDA, 0xDA, 0, 0}, 0);
  EXPECT_NE(record->error.find("not an MD file: magic 0xDADADADA, expected 0xDABAFADA (at byte 0)"),
            std::string::npos);
}

TEST_F(MdMeshFileTest, IsNeverOpenedForWriting) {
  const auto bytes = MdFileBytes(VelocityAndPressure());
  WriteFileBytes(path, bytes);
  // Opening for writing has to fail before the file is touched; the bytes compared next show that
  // it was not emptied.
  EXPECT_EQ(OpenMdFile(path, true), nullptr);
  EXPECT_EQ(testing::ReadFileBytes(path), bytes);
  EXPECT_TRUE(IsMdFile(path));
  EXPECT_FALSE(IsMdFile(dir.File("missing.md")));
}

}  // namespace
}  // namespace hyxel
