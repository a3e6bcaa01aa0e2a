// The tags the mesh importer builds from a frame: speed maps, weight maps, the UV tag and the
// maps of MD channels, on the built object (filled) and the importer (named, kept).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/source/meshes/mesh_importer_fixture.h"

namespace hyxel::testing {
namespace {

using MeshBuildingTest = MeshImporterTest;

// The velocities in the file are (1, i, 2) for vertex i. Turning an option must exchange the maps
// on both objects, not add the new ones beside the old.
TEST_F(MeshBuildingTest, SpeedMapsHoldTheComponentsOrTheLength) {
  host::Node* op = AddImporter(WriteFrame(0, {.vertexCount = 3, .faceCount = 1, .velocity = true}));
  host::Node* built = EvaluateAt(op, 0);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(Map(built, "HX_Mesh_SpeedX"), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(Map(built, "HX_Mesh_SpeedY"), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(Map(built, "HX_Mesh_SpeedZ"), (std::vector<float>{2, 2, 2}));
  EXPECT_EQ(Map(op, "HX_Mesh_SpeedX"), (std::vector<float>{0, 0, 0}));  // named, never filled
  EXPECT_EQ(Tag(built, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed"), nullptr);

  Set(op, MI_SPEED_MAGNITUDE, true);
  built = EvaluateAt(op, 0);
  // The lengths of (1, 0, 2), (1, 1, 2) and (1, 2, 2) are the roots of 5, 6 and 9.
  EXPECT_EQ(Map(built, "HX_Mesh_Speed"),
            (std::vector<float>{std::sqrt(5.0f), std::sqrt(6.0f), std::sqrt(9.0f)}));
  for (host::Node* object : {op, built}) {
    EXPECT_EQ(Tag(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_SpeedX"), nullptr);
    EXPECT_NE(Tag(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed"), nullptr);
  }

  // Source 1 replaces the file's velocities by one vector for the whole mesh; (0, 3, 4) has the
  // length 5 at each vertex. Magnitude is still on from above.
  Set(op, MI_VELOCITY_SOURCE, 1);
  Set(op, MI_VELOCITY_CUSTOM, HxVector{0, 3, 4});
  EXPECT_EQ(Map(EvaluateAt(op, 0), "HX_Mesh_Speed"), (std::vector<float>{5, 5, 5}));
}

TEST_F(MeshBuildingTest, AFrameWithoutVelocitiesWritesNoSpeedAndLeavesTheImportersMaps) {
  const std::string moving = WriteFrame(0, {.vertexCount = 3, .faceCount = 1, .velocity = true});
  // The path isn't needed: the importer is given frame 0 and finds this file by its number when
  // frame 1 is evaluated.
  WriteFrame(1, {.vertexCount = 3, .faceCount = 1});
  host::Node* op = AddImporter(moving);
  // This evaluation puts the named speed maps on the importer; without it there would be nothing
  // for the last check to find.
  EvaluateAt(op, 0);
  host::Node* built = EvaluateAt(op, 1);
  ASSERT_NE(built, nullptr);
  // The frame has no weights either, so the built object ends up without a single tag.
  EXPECT_EQ(TagList(built), std::vector<std::string>{});
  EXPECT_NE(Tag(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_SpeedX"), nullptr);
}

// A frame with no vertices but a velocity chunk: the named maps the scene may refer to stay on
// the importer, in either speed layout.
TEST_F(MeshBuildingTest, AnEmptyFrameWithVelocitiesKeepsTheImportersSpeedMaps) {
  const std::string moving = WriteFrame(0, {.vertexCount = 3, .faceCount = 1, .velocity = true});
  WriteFrame(1, {.vertexCount = 0, .faceCount = 0, .velocity = true});
  host::Node* op = AddImporter(moving);
  for (const bool magnitude : {false, true}) {
    SCOPED_TRACE(magnitude);
    Set(op, MI_SPEED_MAGNITUDE, magnitude);
    // Frame 0 comes first in both rounds because it has vertices and so creates the maps of the
    // chosen layout. The second round also has to replace the three component maps left by the
    // first.
    EvaluateAt(op, 0);
    host::Node* built = EvaluateAt(op, 1);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->points().empty());
    const std::vector<std::string> names =
        magnitude ? std::vector<std::string>{"HX_Mesh_Speed"}
                  : std::vector<std::string>{"HX_Mesh_SpeedX", "HX_Mesh_SpeedY", "HX_Mesh_SpeedZ"};
    for (const std::string& name : names) {
      EXPECT_NE(Tag(op, HX_TYPE_TAG_VERTEX_MAP, name), nullptr) << name;
    }
  }
}

// With a single fluid the weight says nothing, so no map is made for it; from the three-fluid file
// comes one map per fluid.
TEST_F(MeshBuildingTest, WeightMapsPerFluidSumToOne) {
  struct Case {
    std::int32_t weights;
    std::vector<std::string> maps;
  };
  const std::vector<Case> cases = {
      {1, {}},
      {3, {"HX_Mesh_Weight_1", "HX_Mesh_Weight_2", "HX_Mesh_Weight_3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weights);
    host::Node* op =
        AddImporter(WriteFrame(0, {.vertexCount = 4, .faceCount = 2, .weightCount = c.weights}));
    host::Node* built = EvaluateAt(op, 0);
    ASSERT_NE(built, nullptr);
    // Compares two truths: the first map exists exactly when the case expects maps.
    EXPECT_EQ(Tag(built, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Weight_1") != nullptr, !c.maps.empty());
    std::vector<float> sums(4, 0.0f);
    for (const std::string& name : c.maps) {
      const std::vector<float> map = Map(built, name);
      ASSERT_EQ(map.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) sums[i] += map[i];
      EXPECT_NE(Tag(op, HX_TYPE_TAG_VERTEX_MAP, name), nullptr);
    }
    if (!c.maps.empty()) {
      // The shares are rounded floats, so their sum may miss 1 by a little.
      for (const float sum : sums) EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
    host.Free(op);
  }
}

// The four UV corners of polygon `p` of the built object's UV tag.
std::vector<HxVector> Corners(host::Node* built, std::size_t p) {
  host::Node* tag = built->TagOfType(HX_TYPE_TAG_UVW);
  // The null test has to come first, since the count is read through the tag. A missing tag or a
  // polygon past the end gives an empty list, which a size check can catch.
  if (tag == nullptr || static_cast<std::size_t>(tag->tagCount()) <= p) return {};
  // The tag stores four corners per polygon one after another, so polygon 1 starts at entry 4. The
  // result is a copy and outlives a rebuild of the mesh.
  const auto* data = static_cast<const HxVector*>(tag->tagData()) + 4 * p;
  return {data, data + 4};
}

TEST_F(MeshBuildingTest, BinTextureCornersFlipVAndRepeatTheThird) {
  host::Node* op = AddImporter(WriteFrame(0, {.vertexCount = 3, .faceCount = 1, .weightCount = 0}));
  host::Node* built = EvaluateAt(op, 0);
  ASSERT_NE(built, nullptr);
  ASSERT_NE(built->TagOfType(HX_TYPE_TAG_UVW), nullptr);
  // The tag has its name only on the importer; on the built object it is found by type.
  EXPECT_EQ(built->TagOfType(HX_TYPE_TAG_UVW)->name(), "");
  EXPECT_NE(Tag(op, HX_TYPE_TAG_UVW, "HX_Mesh_UV"), nullptr);
  const std::vector<HxVector> corners = Corners(built, 0);
  ASSERT_EQ(corners.size(), 4u);
  for (int k = 0; k < 3; ++k)
    ExpectNear(corners[static_cast<std::size_t>(k)], {k / 8.0, 0.75, 0.75});
  // Tolerance 0: the fourth corner is the third one copied, like the repeated index of a triangle.
  ExpectNear(corners[3], corners[2], 0.0);

  Set(op, MI_UV_SOURCE, 1);
  Set(op, MI_UV_CUSTOM, HxVector{0.5, 0.25, 0});
  // A custom coordinate is flipped as well: v becomes 1 - 0.25 = 0.75.
  ExpectNear(Corners(EvaluateAt(op, 0), 0)[1], {0.5, 0.75, 0});
}

MdFixture TexturedSurface() {
  MdFixture md;
  md.channels = {{0, "position", "", 6},
                 {0, "texture", "", 6},
                 {0, "vorticity", "", 6},
                 {0, "pressure", "", 4}};
  md.vertexCount = 3;
  md.faceCount = 1;
  // A row has 3 + 3 + 3 + 1 = 10 floats, in the order of the channels above. Vorticity is (3, 0,
  // 4) with the length 5, and pressure runs 0, 2, 4.
  for (int i = 0; i < 3; ++i) {
    // position, texture (stored u, w, v), vorticity, pressure
    const std::vector<float> v = {float(i), 0, 0, 0.25f, 0, 0.75f, 3, 0, 4, 2.0f * i};
    md.values.insert(md.values.end(), v.begin(), v.end());
  }
  md.faces = {{0, 1, 2}};
  return md;
}

TEST_F(MeshBuildingTest, MdChannelsBecomeScaledMapsAndTextureCornersKeepV) {
  host::Node* op = AddImporter(WriteMd(0, TexturedSurface()));
  Set(op, 6113, 0.5);  // pressure scale
  host::Node* built = EvaluateAt(op, 0);
  ASSERT_NE(built, nullptr);
  // The scale of 0.5 turns the stored 0, 2, 4 into 0, 1, 2.
  EXPECT_EQ(Map(built, "pressure"), (std::vector<float>{0, 1, 2}));
  // A vector channel becomes one map of its length unless components are asked for.
  EXPECT_EQ(Map(built, "vorticity"), (std::vector<float>{5, 5, 5}));
  const std::vector<HxVector> corners = Corners(built, 0);
  ASSERT_EQ(corners.size(), 4u);
  // The stored (0.25, 0, 0.75) has v last, so it is moved to second place, but it is not flipped
  // as in a BIN frame.
  ExpectNear(corners[0], {0.25, 0.75, 0});
  // MD triangles leave the fourth corner at zero, where BIN ones repeat the third.
  ExpectNear(corners[3], {0, 0, 0}, 0.0);

  Set(op, 6116, false);  // vorticity as components
  built = EvaluateAt(op, 0);
  EXPECT_EQ(Map(built, "vorticityZ"), (std::vector<float>{4, 4, 4}));
  // The length map must go when the components come, on the importer as well.
  EXPECT_EQ(Tag(op, HX_TYPE_TAG_VERTEX_MAP, "vorticity"), nullptr);

  Set(op, 6013, false);  // vorticity off: every map of its name goes from both objects
  built = EvaluateAt(op, 0);
  for (host::Node* object : {op, built}) {
    for (const char* name : {"vorticity", "vorticityX", "vorticityY", "vorticityZ"}) {
      EXPECT_EQ(Tag(object, HX_TYPE_TAG_VERTEX_MAP, name), nullptr) << name;
    }
    // Turning one channel off must not touch the maps of another.
    EXPECT_NE(Tag(object, HX_TYPE_TAG_VERTEX_MAP, "pressure"), nullptr);
  }
}

}  // namespace
}  // namespace hyxel::testing
