// `hyxel convert` of mesh frames to PLY, OBJ and glTF binary, each read back here with a
// reader of its own and compared with the frame.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

#ifdef HYXEL_TEST_GLB
#include <tiny_gltf.h>  // the glTF library's own reader
#endif

namespace hyxel {
namespace {

using testing::RunHyxel;

// Vertex i at (i, i + 0.5, -i), texture (i/8, 1/4, 3/4), velocity (1, i, 2), two fluids with
// the weights 1/4 and 3/4; faces (0, 1, 2) and (1, 2, 3).
const testing::MeshBinShape kShape{
    .vertexCount = 4, .faceCount = 2, .weightCount = 2, .velocity = true};

// Copies the four bytes with memcpy because a float in the file may start at any offset: the data
// follows a text header of arbitrary length. The bytes are taken in the host's own order, so a
// little-endian file reads correctly on a little-endian host. The caller keeps at + 4 within the
// vector.
float Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  float value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A minimal binary PLY reader: the vertex properties (all float) by name, and the faces.
struct Ply {
  // Names in header order, which is also the order of the values within each vertex. The map below
  // sorts by name, so it can't hold this order.
  std::vector<std::string> properties;
  // One value per vertex under each name, in file order: vertex.at("x")[2] is the x of vertex 2.
  std::map<std::string, std::vector<float>> vertex;
  std::vector<std::array<std::int32_t, 3>> faces;
};

// Parses the header as text to learn the property names and the two counts, then walks the binary
// part with one cursor, vertices first and faces after. Checks here are EXPECT, since gtest's
// ASSERT macros can't be used in a function that returns a value.
Ply ReadPly(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t end = text.find("end_header\n");
  EXPECT_NE(end, std::string::npos);
  std::istringstream header(text.substr(0, end));
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);
  Ply ply;
  std::size_t vertices = 0, faces = 0;
  std::string line;
  bool inVertex = false;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string word, kind, name;
    words >> word;
    if (word == "element") {
      words >> kind;
      // Set before the count is stored, because it picks the counter: "element vertex 4" puts 4 in
      // vertices, the other element's count goes to faces. It also decides whose property lines
      // follow.
      inVertex = kind == "vertex";
      (inVertex ? vertices : faces) = std::stoul(words.str().substr(words.str().rfind(' ') + 1));
    } else if (word == "property" && inVertex) {
      // Only vertex properties get here. The face element's property line is skipped, as the face
      // loop below assumes a fixed layout.
      words >> kind >> name;
      EXPECT_EQ(kind, "float");
      ply.properties.push_back(name);
    }
  }
  std::size_t at = end + std::strlen("end_header\n");
  // Vertices are interleaved: all properties of vertex 0, then all of vertex 1. With ten float
  // properties a vertex takes 40 bytes.
  for (std::size_t i = 0; i < vertices; ++i) {
    for (const std::string& name : ply.properties) {
      ply.vertex[name].push_back(Read32(bytes, at));
      at += 4;
    }
  }
  for (std::size_t f = 0; f < faces; ++f) {
    // A face is a count byte, here 3, and three 32-bit indices right behind it: 1 + 12 = 13 bytes,
    // hence the step below and the unaligned copy.
    EXPECT_EQ(bytes[at], 3);
    std::array<std::int32_t, 3> face;
    std::memcpy(face.data(), bytes.data() + at + 1, 12);
    ply.faces.push_back(face);
    at += 13;
  }
  // Ending exactly at the file's end rules out missing or surplus data. For kShape that is 4 * 40
  // + 2 * 13 = 186 bytes after the header.
  EXPECT_EQ(at, bytes.size());
  return ply;
}

TEST(MeshConvertCommandTest, PlyHoldsPositionsUvsVelocitiesAndWeights) {
  testing::TempDir dir;
  testing::WriteMeshBinFixture(dir.File("wave_0001.bin"), kShape);
  const auto run =
      RunHyxel("convert " + dir.File("wave_0001.bin") + " " + dir.File("wave.ply") + " --scale 2");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("2 triangles"), std::string::npos) << run.out;
  const Ply ply = ReadPly(dir.File("wave.ply"));
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(ply.properties, (std::vector<std::string>{"x", "y", "z", "u", "v", "vx", "vy", "vz",
                                                      "weight_1", "weight_2"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto at = static_cast<std::size_t>(i);
    EXPECT_FLOAT_EQ(ply.vertex.at("x")[at], 2.0f * i);
    EXPECT_FLOAT_EQ(ply.vertex.at("y")[at], 2.0f * (i + 0.5f));
    EXPECT_FLOAT_EQ(ply.vertex.at("u")[at], i / 8.0f);
    EXPECT_FLOAT_EQ(ply.vertex.at("v")[at], 0.25f);  // the frame's v, pointing up
    // --scale 2 applies to positions but not to velocities: vertex 3 has x = 6 and y = 7, while
    // its vy stays 3.
    EXPECT_FLOAT_EQ(ply.vertex.at("vy")[at], static_cast<float>(i));
    EXPECT_FLOAT_EQ(ply.vertex.at("weight_1")[at] + ply.vertex.at("weight_2")[at], 1.0f);
  }
  EXPECT_EQ(ply.faces, (std::vector<std::array<std::int32_t, 3>>{{0, 1, 2}, {1, 2, 3}}));
}

TEST(MeshConvertCommandTest, ObjHoldsVerticesTextureCoordinatesAndTriangles) {
  testing::TempDir dir;
  testing::WriteMeshBinFixture(dir.File("wave_0001.bin"), kShape);
  const auto run = RunHyxel("convert " + dir.File("wave_0001.bin") + " " + dir.File("wave.obj"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(dir.File("wave.obj"));
  std::vector<std::array<double, 3>> v;
  std::vector<std::array<double, 2>> vt;
  std::vector<std::string> f;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v") {
      std::array<double, 3> p;
      words >> p[0] >> p[1] >> p[2];
      v.push_back(p);
    } else if (kind == "vt") {
      std::array<double, 2> t;
      words >> t[0] >> t[1];
      vt.push_back(t);
    } else if (kind == "f") {
      // The whole line is kept, so the check below covers the index notation as well as the
      // numbers.
      f.push_back(line);
    }
  }
  ASSERT_EQ(v.size(), 4u);
  ASSERT_EQ(vt.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Exact comparison works because halves and eighths have exact binary values. Vertex 0 expects
    // z = -0.0, which compares equal to 0.
    EXPECT_EQ(v[at], (std::array<double, 3>{double(i), i + 0.5, -double(i)}));
    EXPECT_EQ(vt[at], (std::array<double, 2>{i / 8.0, 0.25}));
  }
  // OBJ counts from 1, so face (0, 1, 2) becomes 1 2 3, and each corner uses the same number for
  // its position and its texture coordinate.
  EXPECT_EQ(f, (std::vector<std::string>{"f 1/1 2/2 3/3", "f 2/2 3/3 4/4"}));
}

#ifdef HYXEL_TEST_GLB
// The accessor's elements as floats, read through the model the glTF library loaded.
std::vector<float> AccessorFloats(const tinygltf::Model& model, int index) {
  // An index of -1, the library's mark for an absent reference, turns into a huge size_t here, so
  // at() throws instead of reading out of range.
  const tinygltf::Accessor& accessor = model.accessors.at(static_cast<std::size_t>(index));
  const tinygltf::BufferView& view =
      model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
  const std::size_t width = static_cast<std::size_t>(
      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)));
  EXPECT_EQ(accessor.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
  std::vector<float> values(accessor.count * width);
  // The accessor's offset is relative to its view, so both are added. The elements are copied as
  // one run, which requires them to be tightly packed.
  std::memcpy(values.data(),
              model.buffers.at(static_cast<std::size_t>(view.buffer)).data.data() +
                  view.byteOffset + accessor.byteOffset,
              values.size() * sizeof(float));
  return values;
}

TEST(MeshConvertCommandTest, GlbHoldsPositionsNormalsAndTextureCoordinates) {
  testing::TempDir dir;
  // One triangle in the XY plane (the fixture's points lie on a line): its normal is +Z.
  {
    auto record = OpenMeshBinFile(dir.File("wave_0001.bin"), true);
    ASSERT_NE(record, nullptr);
    // Filling comes first, so that the corners below replace only the positions and the fixture's
    // texture coordinates remain for the check further down.
    testing::FillMeshBin(*record, {.vertexCount = 3, .faceCount = 1, .weightCount = 0});
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
      std::memcpy(record->vertices[i].position, corners[i], sizeof corners[i]);
    }
    ASSERT_EQ(WriteMeshBin(record.get()), 1) << record->error;
  }
  const auto run = RunHyxel("convert " + dir.File("wave_0001.bin") + " " + dir.File("wave.glb"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, dir.File("wave.glb"))) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  ASSERT_EQ(model.meshes[0].primitives.size(), 1u);
  const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
  EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
  const int position = primitive.attributes.at("POSITION");
  EXPECT_EQ(AccessorFloats(model, position), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
  // The maximum is taken per component: x = 1 comes from the second corner, y = 2 from the third.
  EXPECT_EQ(model.accessors[static_cast<std::size_t>(position)].maxValues,
            (std::vector<double>{1.0, 2.0, 0.0}));
  // The edges (1, 0, 0) and (0, 2, 0) have the cross product (0, 0, 2), of unit length (0, 0, 1),
  // repeated for each of the three vertices.
  EXPECT_EQ(AccessorFloats(model, primitive.attributes.at("NORMAL")),
            (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
  // The frame's (u, v) = (i/8, 1/4) points up; glTF's v points down.
  EXPECT_EQ(AccessorFloats(model, primitive.attributes.at("TEXCOORD_0")),
            (std::vector<float>{0, 0.75f, 1 / 8.0f, 0.75f, 2 / 8.0f, 0.75f}));
  // Read by hand, since AccessorFloats accepts float components only.
  const tinygltf::Accessor& indices =
      model.accessors.at(static_cast<std::size_t>(primitive.indices));
  EXPECT_EQ(indices.count, 3u);
  EXPECT_EQ(indices.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
  const tinygltf::BufferView& view =
      model.bufferViews.at(static_cast<std::size_t>(indices.bufferView));
  std::uint32_t index[3];
  std::memcpy(index, model.buffers[0].data.data() + view.byteOffset + indices.byteOffset,
              sizeof index);
  EXPECT_EQ((std::vector<std::uint32_t>(index, index + 3)), (std::vector<std::uint32_t>{0, 1, 2}));
}
#endif

TEST(MeshConvertCommandTest, ASequenceConvertsEveryFrameAndBadFramesAreNamed) {
  testing::TempDir dir;
  testing::WriteMeshBinFixture(dir.File("wave_0001.bin"), kShape);
  testing::WriteMeshBinFixture(dir.File("wave_0002.bin"), kShape);
  const std::string bad = dir.File("wave_0003.bin");
  testing::WriteFileBytes(bad, {0xDA, 0xDA, 0xDA, 0xDA, 4, 0});
  std::filesystem::create_directories(dir.File("out"));
  // An older file stands where the bad frame's output would go, so the last check can tell whether
  // the failed conversion touched it.
  testing::WriteFileBytes(dir.File("out/wave_3.obj"), {'o', 'l', 'd'});
  // Only the first frame is named; --sequence takes in the others. The # becomes the frame number
  // without leading zeros: wave_0001.bin gives wave_1.obj.
  const auto run = RunHyxel("convert " + dir.File("wave_0001.bin") + " " +
                            dir.File("out/wave_#.obj") + " --sequence");
  // One bad frame fails the whole run, yet the good frames must still be written.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hyxel: " + bad + ": "), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/wave_1.obj")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/wave_2.obj")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("out/wave_3.obj")),
            (std::vector<std::uint8_t>{'o', 'l', 'd'}));  // never half overwritten
}

}  // namespace
}  // namespace hyxel
