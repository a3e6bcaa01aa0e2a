// The melt material in a render of the reference host: two flat materials blended over a
// two-triangle mesh by its weight maps, the blend bias, the map names, several melt materials
// on one object, render-info flags, objects without a record, and a mesh the importer built.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/material_calculation.h"
#include "host/preview_render.h"
#include "host/render.h"
#include "source/meshes/mesh_importer_ids.h"
#include "tests/source/meshes/mesh_importer_fixture.h"

namespace hyxel::testing {
namespace {

// The parameter id under which the bias is stored on the melt material; the cases write it through
// `melt->data()`.
constexpr std::int32_t kBlendBias = 1001;

// Red and blue differ in colour channel and in render-info bit, so a result shows which of them
// took part and by how much. Neither has any green, which leaves that channel free for further
// materials.
class MeltMaterialTest : public MeshImporterTest {
 protected:
  void SetUp() override {
    MeshImporterTest::SetUp();
    red = AddMaterial({1, 0, 0}, 2);
    blue = AddMaterial({0, 0, 1}, 8);
    melt = host.Alloc(kMeltMaterialId);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // `melt`.
    ASSERT_NE(melt, nullptr);
    doc.InsertMaterial(melt);
  }

  // The material is filled in before it enters the document. Putting it there assigns it to no
  // object; that takes a texture tag from AddTextureTags.
  host::Node* AddMaterial(HxVector color, std::int32_t renderInfo) {
    host::Node* material = host.Alloc(HX_TYPE_MATERIAL);
    material->data().SetVector(HX_MATERIAL_COLOR, color);
    material->data().SetInt32(HX_MATERIAL_RENDER_INFO, renderInfo);
    doc.InsertMaterial(material);
    return material;
  }

  // A square of two triangles (0, 1, 2) and (0, 2, 3) below `parent`, with weight maps of the
  // given names and values per point.
  host::Node* AddSurface(const std::vector<std::pair<std::string, std::vector<float>>>& maps,
                         host::Node* parent = nullptr) {
    host::Node* op = host.Alloc(HX_TYPE_POLYGON);
    op->points() = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    // Polygons have four indices, and a triangle repeats its third one in the last place.
    op->polygons() = {{0, 1, 2, 2}, {0, 2, 3, 3}};
    for (const auto& [name, values] : maps) {
      // Passing the last tag as predecessor appends the new one, so the tags keep the order of
      // `maps`. With nullptr every tag would get the same predecessor.
      host::Node* map = host.MakeTag(op, HX_TYPE_TAG_VERTEX_MAP,
                                     op->Tags().empty() ? nullptr : op->Tags().back());
      map->SetName(name);
      // The size follows the given values, not the four points, so a case can make a map that is
      // too short. It must be set before the copy, which writes straight into the tag's memory.
      map->ResizeTagData(static_cast<std::int32_t>(values.size()));
      std::copy(values.begin(), values.end(), static_cast<float*>(map->tagData()));
    }
    doc.InsertLast(op, parent);
    return op;
  }

  // The order of `materials` is part of the test: the melt material pairs the first listed
  // material with weight map 1, the second with map 2, and so on. The tags only link to the
  // materials, so one material can appear twice.
  void AddTextureTags(host::Node* op, const std::vector<host::Node*>& materials) {
    for (host::Node* material : materials) {
      host::Node* tag =
          host.MakeTag(op, HX_TYPE_TAG_TEXTURE, op->Tags().empty() ? nullptr : op->Tags().back());
      tag->data().SetLink(HX_TEXTURE_TAG_MATERIAL, material);
    }
  }

  // The surface colour at polygon 0 with corner weights (0.5, 0.25, 0.25, 0).
  HxVector ColorAt(host::Node* op, std::int32_t polygon = 0) {
    // A new pass for each call makes the melt material see the object's present tags, maps and
    // bias; RenderInfoIsTheUnionOfTheListedMaterials shows that it gathers its materials when a
    // pass begins.
    host::RenderPass pass(host, doc);
    // The corner weights add up to 1. The fourth is 0 because that corner is the third one again
    // and would otherwise count twice.
    const auto sample = pass.Shade({op, polygon, {0.5, 0.25, 0.25, 0.0}});
    // ASSERT macros work only in functions that return void, so a missing sample is reported here
    // and then replaced by -1 in each channel, a colour that no case expects.
    EXPECT_TRUE(sample.has_value());
    return sample ? sample->color : HxVector{-1, -1, -1};
  }

  host::Node* red = nullptr;
  host::Node* blue = nullptr;
  host::Node* melt = nullptr;
};

TEST_F(MeltMaterialTest, ColoursFollowTheWeightsTheBiasAndTheMapNames) {
  struct Case {
    std::string label;
    double bias;
    std::vector<std::pair<std::string, std::vector<float>>> maps;
    HxVector color;
  };
  // The expected colours follow weight ^ (1 - bias): 0.25 at bias 0.5 gives 0.5, and at bias 1
  // even a weight of 0 gives 1, which is why blue appears in full. Above 1 the exponent would be
  // negative and 0 would become infinite, so 1.5 gives the same as 1. A negative weight would give
  // NaN under a square root, so it counts as 0 first. In the short map only corners a and b have
  // values: 0.5 + 0.25 = 0.75.
  const std::vector<Case> cases = {
      {"only the first fluid",
       0.0,
       {{"HX_Mesh_Weight_1", {1, 1, 1, 1}}, {"HX_Mesh_Weight_2", {0, 0, 0, 0}}},
       {1, 0, 0}},
      {"half and half",
       0.0,
       {{"HX_Mesh_Weight_1", {0.5, 0.5, 0.5, 0.5}}, {"HX_Mesh_Weight_2", {0.5, 0.5, 0.5, 0.5}}},
       {0.5, 0, 0.5}},
      // 0.5 x 0 + 0.25 x 1 + 0.25 x 0.5 at corners a, b, c.
      {"interpolated over the corners", 0.0, {{"HX_Mesh_Weight_1", {0, 1, 0.5, 9}}}, {0.375, 0, 0}},
      {"bias 0.5 takes the square root",
       0.5,
       {{"HX_Mesh_Weight_1", {0.25, 0.25, 0.25, 0.25}}, {"HX_Mesh_Weight_2", {0, 0, 0, 0}}},
       {0.5, 0, 0}},
      {"bias 1 makes every weight 1",
       1.0,
       {{"HX_Mesh_Weight_1", {0.25, 0.25, 0.25, 0.25}}, {"HX_Mesh_Weight_2", {0, 0, 0, 0}}},
       {1, 0, 1}},
      {"a bias above 1 stays finite",
       1.5,
       {{"HX_Mesh_Weight_1", {0.25, 0.25, 0.25, 0.25}}, {"HX_Mesh_Weight_2", {0, 0, 0, 0}}},
       {1, 0, 1}},
      {"a missing map gives 0 whatever the bias",
       1.0,
       {{"HX_Mesh_Weight_1", {0, 0, 0, 0}}},
       {1, 0, 0}},
      {"a value below 0 counts as 0",
       0.5,
       {{"HX_Mesh_Weight_1", {-0.5, -0.5, -0.5, -0.5}}},
       {0, 0, 0}},
      {"the second name of a map", 0.0, {{"weight_1", {1, 1, 1, 1}}}, {1, 0, 0}},
      {"a map shorter than the indices", 0.0, {{"HX_Mesh_Weight_1", {1, 1}}}, {0.75, 0, 0}},
      {"no maps at all", 0.0, {}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // `melt` is shared by the cases, so the bias is set again for each of them, even to 0.
    melt->data().SetReal(kBlendBias, c.bias);
    host::Node* op = AddSurface(c.maps);
    AddTextureTags(op, {red, blue, melt});
    const HxVector color = ColorAt(op);
    // Green is not tested here because neither material has any.
    EXPECT_TRUE(std::isfinite(color.x) && std::isfinite(color.z));
    ExpectNear(color, c.color, 1e-6);
    // Removing the object leaves the next case with its own surface only.
    host.Free(op);
  }
}

// Each calculation folds the listed materials' results in by the weights: fluid 1 at 0.25,
// fluid 2 at 0.5.
TEST_F(MeltMaterialTest, EveryCalculationBlendsByTheWeights) {
  // Red and blue use different axes in each property, so the two shares can be read separately
  // from one result.
  red->data().SetVector(HX_MATERIAL_TRANSPARENCY, {0.4, 0, 0});
  blue->data().SetVector(HX_MATERIAL_TRANSPARENCY, {0, 0.8, 0});
  red->data().SetReal(HX_MATERIAL_ALPHA, 0.4);
  blue->data().SetReal(HX_MATERIAL_ALPHA, 0.8);
  red->data().SetVector(HX_MATERIAL_DISPLACEMENT, {100, 0, 0});
  blue->data().SetVector(HX_MATERIAL_DISPLACEMENT, {0, 40, 0});
  red->data().SetVector(HX_MATERIAL_NORMAL, {1, 0, 0});
  blue->data().SetVector(HX_MATERIAL_NORMAL, {0, 1, 0});
  host::Node* op = AddSurface(
      {{"HX_Mesh_Weight_1", {0.25, 0.25, 0.25, 0.25}}, {"HX_Mesh_Weight_2", {0.5, 0.5, 0.5, 0.5}}});
  AddTextureTags(op, {red, blue, melt});
  host::RenderPass pass(host, doc);
  const auto shade = [&](std::int32_t operation) {
    // The hit stays the same and only the operation changes, so differences between the results
    // come from the calculation alone.
    const auto sample = pass.Shade({op, 0, {0.5, 0.25, 0.25, 0.0}}, operation);
    EXPECT_TRUE(sample.has_value());
    return sample.value_or(HxMaterialSample{});
  };
  // The hit lies at (50, 25, 0) with the face normal (0, 0, 1).
  const HxMaterialSample plain = shade(HX_CALC_SURFACE);
  // The weights add up to 0.75 and are not scaled up to 1: red stays at 0.25 and blue at 0.5.
  ExpectNear(plain.color, {0.25, 0, 0.5}, 1e-6);
  // 0.25 x 0.4 = 0.1 from red and 0.5 x 0.8 = 0.4 from blue.
  ExpectNear(plain.transparency, {0.1, 0.4, 0}, 1e-6);

  // Each material moves its copy of the position; the sample moves by the weighted share.
  ExpectNear(shade(HX_CALC_DISPLACE).position, {50 + 25, 25 + 20, 0}, 1e-9);
  // Normals are summed, not normalised again.
  ExpectNear(shade(HX_CALC_NORMAL).normal, {0.25, 0.5, 1}, 1e-6);
  ExpectNear(shade(HX_CALC_TRANSPARENCY).transparency, {0.1, 0.4, 0}, 1e-6);
  EXPECT_NEAR(shade(HX_CALC_ALPHA).alpha, 0.1 + 0.4, 1e-6);
  const HxMaterialSample volume = shade(HX_CALC_VOLUMETRIC);
  ExpectNear(volume.color, {0.25, 0, 0.5}, 1e-6);
  ExpectNear(volume.transparency, {0.1, 0.4, 0}, 1e-6);
  EXPECT_EQ(volume.alpha, 0.0);  // untouched by the volume blend
}

// Ten materials are listed in tag order, the same one twice if it is on the object twice,
// each with the map of its place; an eleventh is left out.
TEST_F(MeltMaterialTest, TheFirstTenTextureTagsAreListedEachWithItsMap) {
  std::vector<std::pair<std::string, std::vector<float>>> maps;
  for (int d = 1; d <= 11; ++d) {
    const float w = d <= 2 ? 0.25f * static_cast<float>(d) : 0.0f;  // 0.25, 0.5, then 0 ...
    maps.push_back({"HX_Mesh_Weight_" + std::to_string(d), {w, w, w, w}});
  }
  // Were the eleventh material listed, its full weight would show as a blue of 1.
  maps.back().second = {1, 1, 1, 1};  // ... and 1 for the eleventh
  host::Node* op = AddSurface(maps);
  // Both entries count, 0.25 + 0.5 = 0.75. If the repeat were dropped, red would keep only 0.25,
  // map 2 would pass to the first green material, and the result would be (0.25, 0.5, 0).
  std::vector<host::Node*> tags = {red, red};  // one material twice: maps 1 and 2
  // With the two reds these eight fill the ten places. Their maps 3 to 10 are 0, so any green in
  // the result means a material took the map of another place.
  for (int k = 0; k < 8; ++k) tags.push_back(AddMaterial({0, 1, 0}, 0));
  tags.push_back(blue);  // the eleventh
  tags.push_back(melt);
  AddTextureTags(op, tags);
  ExpectNear(ColorAt(op), {0.75, 0, 0}, 1e-6);
}

// Were melt materials listed like others, each would ask the other for its result without end.
TEST_F(MeltMaterialTest, TwoMeltMaterialsBlendWithoutCallingEachOther) {
  host::Node* second = host.Alloc(kMeltMaterialId);
  doc.InsertMaterial(second);
  host::Node* op = AddSurface(
      {{"HX_Mesh_Weight_1", {0.25, 0.25, 0.25, 0.25}}, {"HX_Mesh_Weight_2", {1, 1, 1, 1}}});
  // `second` stands between red and blue on purpose: if it used up a place, blue would move on to
  // map 3, which doesn't exist, and would vanish from the result.
  AddTextureTags(op, {red, second, blue, melt});
  // Neither melt material is listed: red takes map 1 and blue map 2.
  ExpectNear(ColorAt(op), {0.25, 0, 1}, 1e-6);
}

TEST_F(MeltMaterialTest, RenderInfoIsTheUnionOfTheListedMaterials) {
  host::Node* op = AddSurface({});
  AddTextureTags(op, {red, blue, melt});
  // The flags depend on the object's tags, which are known to the material only once a render has
  // begun.
  EXPECT_EQ(host::MaterialRenderInfo(melt), 0);  // no render yet
  host::RenderPass pass(host, doc);
  // Making the pass is enough, no sample has to be shaded. The bits are joined, 2 | 8 = 10, and
  // weight maps play no part: this surface has none.
  EXPECT_EQ(host::MaterialRenderInfo(melt), 2 | 8);
}

TEST_F(MeltMaterialTest, AnObjectNineLevelsDeepIsLeftAlone) {
  host::Node* parent = nullptr;
  // Seven nested surfaces, the first at the top of the document, so the next two are levels eight
  // and nine.
  for (int level = 0; level < 7; ++level) parent = AddSurface({}, parent);
  host::Node* eighth = AddSurface({{"HX_Mesh_Weight_1", {1, 1, 1, 1}}}, parent);
  // It has the same map and tags as the eighth, which leaves depth as the only reason for a
  // different colour.
  host::Node* ninth = AddSurface({{"HX_Mesh_Weight_1", {1, 1, 1, 1}}}, eighth);
  AddTextureTags(eighth, {red, melt});
  AddTextureTags(ninth, {red, melt});
  ExpectNear(ColorAt(eighth), {1, 0, 0}, 1e-6);
  ExpectNear(ColorAt(ninth), {0, 0, 0}, 0.0);  // the sample as the host handed it out
}

TEST_F(MeltMaterialTest, TheImportersMaterialsBlendByTheMapsOfTheMeshItBuilt) {
  host::Node* op = AddImporter(WriteFrame(0, {.vertexCount = 3, .faceCount = 1, .weightCount = 3}));
  AddTextureTags(op, {red, blue, melt});
  // The importer has no mesh of its own before it is evaluated; this builds the object whose
  // weight maps are shaded below. The texture tags stay on the importer.
  ASSERT_NE(EvaluateAt(op, 0), nullptr);
  // Each vertex holds the weights 1/6, 1/6 and 2/3: red and blue take the first two.
  ExpectNear(ColorAt(op), {1.0 / 6, 0, 1.0 / 6}, 1e-6);
}

TEST_F(MeltMaterialTest, ARenderWithMotionBlurShadesTheMeshMovedToEachSubFrame) {
  const MeshBinShape shape{.vertexCount = 3, .faceCount = 1, .weightCount = 3, .velocity = true};
  std::vector<std::string> files;
  for (int frame = 0; frame <= 2; ++frame) files.push_back(WriteFrame(frame, shape));
  host::Node* op = AddImporter(files[0]);
  AddTextureTags(op, {red, blue, melt});

  // Frame 1, then the half-frame sample that shows frame 2 moved back by half a frame.
  const HxTime times[] = {{1, 25}, {3, 50}};
  // 1/25 s is frame 1, and 3/50 s = 0.06 s is frame 1.5 at 25 frames a second.
  const std::vector<host::RenderedTime> render = host::RenderDocument(host, doc, times);
  ASSERT_EQ(render.size(), 2u);
  std::vector<HxVector> centres;
  for (const host::RenderedTime& at : render) {
    // Checked before `front()`, which must not be called on an empty list.
    ASSERT_EQ(at.samples.size(), 1u);
    const host::RenderSample& sample = at.samples.front();
    EXPECT_EQ(sample.material, melt);
    ASSERT_TRUE(sample.surface.has_value());
    ExpectNear(sample.color, {1.0 / 6, 0, 1.0 / 6}, 1e-6);  // the melt blend at every time
    centres.push_back(sample.surface->position);
  }
  // The importer keeps only its latest mesh, so the comparison is possible for the last time but
  // not for the first.
  EXPECT_EQ(render.back().samples.front().object, op->cache());  // the mesh built last
  // Frame 1.5 is drawn from the file of frame 2, so that file is the one loaded at the end.
  EXPECT_EQ(op->data().GetText(MI_LOADED_FILE), files[2]);
  EXPECT_FALSE(op->data().GetBool(MI_RENDERING));  // the render ended
  // The three file velocities (1, i, 2) average (1, 1, 2): 100 units a second at 25 fps.
  const double halfFrame = 0.5 * 100.0 / 25.0;
  // `halfFrame` is 2 units, so the centre moves by (-2, -2, -4). The sign is negative because the
  // mesh of frame 2 goes back in time.
  ExpectNear(
      {centres[1].x - centres[0].x, centres[1].y - centres[0].y, centres[1].z - centres[0].z},
      {-halfFrame, -halfFrame, -2 * halfFrame}, 1e-9);
}

}  // namespace
}  // namespace hyxel::testing

namespace hyxel::testing {
namespace {

TEST_F(MeltMaterialTest, ThePreviewShowsACopyOnTheCubeUnderTheLight) {
  host::Document& preview = host.NewDocument();
  host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
  preview.InsertLast(camera);
  // Messages start with their own size, and the host's objects travel in them as the interface's
  // opaque pointer types, hence the casts.
  HxPreviewSceneMessage scene{sizeof scene, reinterpret_cast<HxDocument*>(&preview),
                              reinterpret_cast<HxNode*>(camera)};
  // The scene has to be built before the attach message below, which looks for the cube.
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_BUILD_SCENE, &scene));
  host::Node* cube = preview.FindObject("cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->type(), HX_TYPE_CUBE);
  ExpectNear(cube->data().GetVector(HX_CUBE_SIZE, {}), {200, 200, 200}, 0.0);
  EXPECT_EQ(cube->data().GetInt32(HX_CUBE_SEGMENTS_Y, 0), 1);
  host::Node* light = preview.FindObject("Light");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->type(), HX_TYPE_LIGHT);
  ExpectNear(light->localMatrix().off, {-400, 400, -400}, 0.0);
  ExpectNear(light->data().GetVector(HX_LIGHT_PARAMETER_90000, {}), {0, 0, 1}, 0.0);
  ExpectNear(camera->localMatrix().off, {0, 0, -400}, 0.0);
  // The first axis is still (1, 0, 0): the camera is moved back but not turned.
  ExpectNear(camera->localMatrix().v1, {1, 0, 0}, 0.0);

  HxPreviewAttachMessage attach{sizeof attach, reinterpret_cast<HxDocument*>(&preview),
                                reinterpret_cast<HxDocument*>(&doc), 0};
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_ATTACH, &attach));
  // `handled` is not set by the test, so a true value must have been written by the material.
  EXPECT_TRUE(attach.handled);
  ASSERT_EQ(preview.Materials().size(), 1u);
  host::Node* copy = preview.Materials().front();
  EXPECT_EQ(copy->type(), kMeltMaterialId);
  // The preview document gets a material of its own and `melt` stays in the scene's document.
  EXPECT_NE(copy, melt);
  ASSERT_EQ(cube->Tags().size(), 1u);
  EXPECT_EQ(cube->Tags().front()->type(), HX_TYPE_TAG_TEXTURE);
  // The tag must link to the copy; a link to `melt` would reach from the preview into another
  // document.
  EXPECT_EQ(cube->Tags().front()->data().GetLink(HX_TEXTURE_TAG_MATERIAL), copy);

  HxPreviewInfoMessage info{sizeof info, {}};
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_INFO, &info));
  EXPECT_EQ(std::vector<int>(info.values, info.values + 4), (std::vector<int>{1, 1, 1, 32}));
}

// Attaching has two steps, inserting the copy and tagging the cube. Without a cube the first still
// happens and the message still counts as handled, but an unrelated object must not get the tag
// instead.
TEST_F(MeltMaterialTest, WithoutACubeThePreviewCopyGoesOnNoObject) {
  host::Document& preview = host.NewDocument();
  host::Node* other = host.Alloc(HX_TYPE_POLYGON);
  other->SetName("sphere");
  preview.InsertLast(other);
  HxPreviewAttachMessage attach{sizeof attach, reinterpret_cast<HxDocument*>(&preview),
                                reinterpret_cast<HxDocument*>(&doc), 0};
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_ATTACH, &attach));
  EXPECT_TRUE(attach.handled);
  EXPECT_TRUE(other->Tags().empty());
  EXPECT_EQ(preview.Materials().size(), 1u);
}

TEST_F(MeltMaterialTest, ThePreviewRendersOnceIntoItsBitmap) {
  host::Document& preview = host.NewDocument();
  // An arbitrary mark: finding 7 in the recorded settings shows that they started from the preview
  // document's own.
  preview.renderSettings().SetInt32(HX_RENDER_ENGINE, 7);
  host::Bitmap bitmap;
  bitmap.width = 8;
  bitmap.height = 4;
  // The result starts at -1, so the 0 checked below must have been written by the material. The
  // same message is sent again later with that 0 in it, which is what prevents a second render.
  HxPreviewRenderMessage render{sizeof render, reinterpret_cast<HxDocument*>(&preview),
                                reinterpret_cast<HxBitmap*>(&bitmap), nullptr, -1};
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_RENDER, &render));
  EXPECT_EQ(render.result, 0);
  const host::BitmapRenderRecord& record = host::LastBitmapRender();
  EXPECT_EQ(record.document, &preview);
  EXPECT_EQ(record.flags, 9);
  // Width and height come from the bitmap, 8 by 4, and are stored as real numbers.
  EXPECT_DOUBLE_EQ(record.settings.GetReal(HX_RENDER_WIDTH, 0), 8.0);
  EXPECT_DOUBLE_EQ(record.settings.GetReal(HX_RENDER_HEIGHT, 0), 4.0);
  EXPECT_EQ(record.settings.GetInt32(HX_RENDER_SETTING_5002, 0), 1);
  EXPECT_EQ(record.settings.GetInt32(HX_RENDER_ENGINE, 0), 7);
  // Changing the document's own settings would leave the bitmap's size behind in the preview
  // scene.
  EXPECT_FALSE(preview.renderSettings().GetReal(HX_RENDER_WIDTH, 0) > 0);  // a copy was sized
  // Four bytes per pixel: 8 x 4 x 4 = 128. The check comes before the index below, and byte 3 is
  // the alpha of the first pixel.
  ASSERT_EQ(bitmap.rgba.size(), 8u * 4u * 4u);
  EXPECT_EQ(bitmap.rgba[3], 255);

  bitmap.width = 2;  // a result exists now: nothing renders again
  EXPECT_TRUE(host.SendMessage(melt, HX_MSG_PREVIEW_RENDER, &render));
  // A second render would have recorded the new width of 2.
  EXPECT_DOUBLE_EQ(host::LastBitmapRender().settings.GetReal(HX_RENDER_WIDTH, 0), 8.0);
}

}  // namespace
}  // namespace hyxel::testing
