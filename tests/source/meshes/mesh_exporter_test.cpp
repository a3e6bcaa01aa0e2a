// The mesh exporter run as a user runs it: the command opens its modal dialog, a script
// chooses the object and options and presses Export, and the written files are read back
// with the mesh BIN reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/animation.h"
#include "tests/source/meshes/mesh_importer_fixture.h"

namespace hyxel::testing {
namespace {

// Drives the mesh export command through scripted dialogs and checks the bytes, decoded records,
// status text and messages that result. A test builds objects in the shared document, hands a
// script to RunExporter, then reopens the output with Read or lists it with Files. Range fills in
// valid settings first, and a script overrides single gadgets after it. Document, host and
// temporary folder come from the importer fixture, which also lets some tests export an importer's
// built object or import an exported file again. Settings are kept in the document between runs,
// so a test with several runs has to set what it depends on.
constexpr std::int32_t kExporter = 1026928;
// Scripts address the dialog's gadgets by these numbers, so they have to stay equal to the ones
// the exporter's dialog uses. kStep also serves as the key under which the step is looked up in
// the document's settings.
enum : std::int32_t {
  kObject = 10163,
  kFolder = 10164,
  kName = 10165,
  kDigits = 10166,
  kFirst = 10167,
  kLast = 10168,
  kStep = 10169,
  kStatus = 10170,
  kExport = 10171,
  kWriteWeights = 10173,
  kWeightCount = 10174,
  kWriteVelocity = 10175,
  kFromMotion = 10176,
};

class MeshExporterTest : public MeshImporterTest {
 protected:
  // Times are fractions of a second, so at 25 frames per second the document runs from frame 0 to
  // frame 10, the same span the animated test object moves over.
  MeshExporterTest() { doc.SetTimeRange({0, 25}, {10, 25}); }

  // Opens the exporter, lets `user` set gadgets, presses Export; answers the status.
  std::string RunExporter(const std::function<void(host::Dialog&)>& user) {
    // The script has to be queued before the command runs, because the command opens the dialog
    // and the script acts inside it. Capturing by reference works since both locals outlive
    // ExecuteCommand. If no dialog opened, the status would stay empty and a comparison with
    // "Ready" would fail.
    std::string status;
    host.dialogs().QueueModal([&](host::Dialog& d) {
      user(d);
      EXPECT_TRUE(d.Press(kExport));
      status = d.Text(kStatus);
    });
    host.ExecuteCommand(kExporter);
    return status;
  }
  // Folder, name, digits and range into the test folder.
  std::function<void(host::Dialog&)> Range(std::int32_t first, std::int32_t last,
                                           std::int32_t step = 1) {
    // The numbers are captured by value because the returned function is run after this call has
    // ended. Scripts call it before their own changes, since it overwrites folder, name, digits,
    // first, last and step.
    return [=, this](host::Dialog& d) {
      EXPECT_TRUE(d.Enter(kFolder, dir.path().string()));
      EXPECT_TRUE(d.Enter(kName, "wave_"));
      EXPECT_TRUE(d.EnterInt(kDigits, 4));
      EXPECT_TRUE(d.EnterInt(kFirst, first));
      EXPECT_TRUE(d.EnterInt(kLast, last));
      EXPECT_TRUE(d.EnterInt(kStep, step));
    };
  }
  // A quad and a triangle; x moves 100 host units per frame.
  host::Node* AddWave(const std::string& name = "wave") {
    host::Node* op = host.Alloc(HX_TYPE_POLYGON);
    op->SetName(name);
    op->points() = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {50, 200, 25}};
    // A triangle is stored as a polygon whose fourth index repeats the third, so {3, 2, 4, 4} has
    // the corners 3, 2 and 4.
    op->polygons() = {{0, 1, 2, 3}, {3, 2, 4, 4}};
    auto track = std::make_unique<host::Track>();
    track->id = HX_OBJECT_POSITION;
    track->component = HX_VECTOR_X;
    track->owner = op;
    track->curve.Add({0, 25}, 0.0);
    track->curve.Add({10, 25}, 1000.0);
    // Ownership passes to the object here, so the keys have to be added before this line: the
    // local pointer is null after the move.
    op->tracks().push_back(std::move(track));
    doc.InsertLast(op);
    return op;
  }
  template <typename T>
  host::Node* AddTag(host::Node* op, std::int32_t type, const std::string& name,
                     const std::vector<T>& values, std::size_t perElement = 1) {
    // Copies raw values into a new tag. perElement says how many values form one tag element: a
    // vertex map has one float per point, a UV tag four vectors per polygon, so 8 vectors give 2
    // elements. The number of values has to be a multiple of perElement, because the division
    // rounds down while the copy takes every value.
    host::Node* tag = host.MakeTag(op, type, nullptr);
    tag->SetName(name);
    tag->ResizeTagData(static_cast<std::int32_t>(values.size() / perElement));
    std::memcpy(tag->tagData(), values.data(), values.size() * sizeof(T));
    return tag;
  }
  std::unique_ptr<MeshBinRecord> Read(const std::string& file) {
    // The second argument is false for reading; WriteMovedFrame passes true to write. The checks
    // here are non-fatal because gtest's ASSERT macros need a function returning void, so callers
    // assert on the returned pointer themselves before using it.
    auto record = OpenMeshBinFile(dir.File(file), false);
    EXPECT_TRUE(record) << file;
    if (record) {
      EXPECT_EQ(ReadMeshBin(record.get(), 100), 1) << record->error;
    }
    return record;
  }
  // Lists what the export left in the folder, counting directories and leftovers as well as
  // finished files, as long as the name starts with "wave_". Sorting is needed because directory
  // iteration has no defined order.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wave_", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Flattens the faces into one list, three indices per triangle, so that a test can compare order
// and winding in a single expectation.
std::vector<std::int32_t> Indices(const MeshBinRecord& record) {
  std::vector<std::int32_t> indices;
  for (const MeshFace& f : record.faces) indices.insert(indices.end(), {f.a, f.b, f.c});
  return indices;
}

TEST_F(MeshExporterTest, WritesSteppedFramesAsTrianglesInFileUnitsAndRestoresTheTime) {
  AddWave();
  // Frame 7 is neither the start of the range nor one of the exported frames, so finding it again
  // afterwards shows that the time was put back and not merely left at the last frame written.
  doc.SetFrame(7);
  // Steps of 3 from 0 give 0, 3, 6 and 9. The next would be 12, past the last frame, and frame 10
  // itself is not written because no step lands on it.
  EXPECT_EQ(RunExporter(Range(0, 10, 3)), "Ready");
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"wave_0000.bin", "wave_0003.bin", "wave_0006.bin",
                                               "wave_0009.bin"}));
  EXPECT_EQ(doc.time().numerator, 7);  // the time the user had

  auto frame = Read("wave_0003.bin");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->vertexCount, 5);
  EXPECT_EQ(frame->faceCount, 3);  // the quad gives two triangles, the triangle one
  // The quad 0, 1, 2, 3 is split along its 0-2 diagonal into 0, 1, 2 and 0, 2, 3. The reader
  // returns the triangles in the host's winding, so the order in the file has to be checked on the
  // raw bytes.
  EXPECT_EQ(Indices(*frame), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  // The file holds each triangle reversed.
  const std::vector<std::uint8_t> bytes = ReadFileBytes(dir.File("wave_0003.bin"));
  std::int32_t stored[3];
  // The first triangle starts at byte 80: 16 bytes, then five positions of 12 bytes each, then a
  // 4-byte field. The bytes are copied out because reading them through an integer pointer would
  // break the aliasing rules.
  std::memcpy(stored, bytes.data() + 16 + 12 * 5 + 4, sizeof stored);
  EXPECT_EQ((std::vector<std::int32_t>(stored, stored + 3)), (std::vector<std::int32_t>{2, 1, 0}));
  // Points are local: the animated position does not move them; x 0.01 as floats.
  EXPECT_FLOAT_EQ(frame->vertices[4].position[0], 0.5f);
  EXPECT_FLOAT_EQ(frame->vertices[4].position[1], 2.0f);
  EXPECT_FLOAT_EQ(frame->vertices[4].position[2], 0.25f);
  // Neither the weight box nor the velocity box was ticked, so both optional chunks are absent and
  // their codes read as zero.
  EXPECT_EQ(frame->weightChunkCode, 0u);
  EXPECT_EQ(frame->velocityChunkCode, 0u);
  EXPECT_EQ(doc.Settings(2).GetInt32(kStep), 3);
}

TEST_F(MeshExporterTest, WeightMapsUvTagAndSpeedMapsFillTheChunks) {
  host::Node* op = AddWave();
  AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Weight_1", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  // This map is the complement of the first at each point, 0.9 beside 0.1 and so on, so the two
  // shares add up to 1.
  AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Weight_2", {0.9f, 0.8f, 0.7f, 0.6f, 0.5f});
  AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_SpeedX", {1, 2, 3, 4, 5});
  AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_SpeedY", {6, 7});  // short: zeros after
  // Corners of the quad, then of the triangle (u, v, w); the triangle's corner 2 is vertex 4.
  AddTag<HxVector>(op, HX_TYPE_TAG_UVW, "",
                   {{0, 0, 0},
                    {1, 0, 0},
                    {1, 0.25, 0},
                    {0, 0.25, 0.5},
                    {0, 0.25, 0.5},
                    {1, 0.25, 0},
                    {0.5, 0.75, 0.125},
                    {0.5, 0.75, 0.125}},
                   4);
  // The count is read before the script changes anything, so it shows what the dialog worked out
  // from the object's two weight maps. The gadget already holds this value while it is still
  // disabled; ticking the weight box enables it.
  std::int32_t preselected = 0;
  RunExporter([&](host::Dialog& d) {
    preselected = d.Int(kWeightCount);
    EXPECT_FALSE(d.IsEnabled(kWeightCount));
    Range(0, 0)(d);
    d.Check(kWriteWeights, true);
    d.Check(kWriteVelocity, true);
    EXPECT_TRUE(d.IsEnabled(kWeightCount));
    EXPECT_TRUE(d.IsEnabled(kFromMotion));
  });
  EXPECT_EQ(preselected, 2);
  auto frame = Read("wave_0000.bin");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->weightCount, 2);
  // The parts add up to 272 bytes. Positions and faces with their leading fields take 116, the
  // weight and texture part 88, and the velocity part with the closing field 68. Each vertex has 4
  // + 12 bytes in the weight part: one weight and three texture floats. With two weights the last
  // one is therefore not stored, and the reader derives it as 1 minus the others.
  EXPECT_EQ(std::filesystem::file_size(dir.File("wave_0000.bin")),
            16u + 12 * 5 + 4 + 12 * 3 + 4 + 4 + 5 * (4 + 12) + 4 + 12 * 5 + 4);
  for (std::int32_t i = 0; i < 5; ++i) {
    const std::span<const float> w = MeshBinVertexWeights(*frame, i);
    EXPECT_FLOAT_EQ(w[0], 0.1f * static_cast<float>(i + 1)) << i;  // only the first map
    EXPECT_FLOAT_EQ(w[1], 1.0f - w[0]) << i;
    EXPECT_FLOAT_EQ(frame->vertices[static_cast<std::size_t>(i)].velocity[0],
                    static_cast<float>(i + 1));
    // The Y map has values for points 0 and 1 alone, so the remaining three points get zero
    // instead of data from beyond the tag. The missing Z map gives zero for every point in the
    // same way.
    EXPECT_FLOAT_EQ(frame->vertices[static_cast<std::size_t>(i)].velocity[1],
                    i < 2 ? static_cast<float>(6 + i) : 0.0f);
    EXPECT_FLOAT_EQ(frame->vertices[static_cast<std::size_t>(i)].velocity[2], 0.0f);
  }
  // Textures as (u, 1 - v, w); a shared vertex keeps the last corner written for it.
  const float expected[5][3] = {
      {0, 1, 0}, {1, 1, 0}, {1, 0.75f, 0}, {0, 0.75f, 0.5f}, {0.5f, 0.25f, 0.125f}};
  // Vertex 3 had the UV (0, 0.25, 0.5) and is expected as (0, 0.75, 0.5). Vertex 4 belongs to the
  // triangle alone, so its value proves that the second polygon's corners are read from the second
  // group of four.
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(frame->vertices[i].texture[c], expected[i][c]) << i << " " << c;
    }
  }
}

TEST_F(MeshExporterTest, ShortUvTagsAndIndicesOutsideThePointsAreBoundChecked) {
  host::Node* op = AddWave();
  // Index 9 lies outside the five points 0 to 4. The whole polygon is left out, while the valid
  // one behind it is still exported, and no message is shown.
  op->polygons() = {{0, 1, 2, 3}, {3, 2, 9, 9}, {1, 2, 4, 4}};  // the middle one is broken
  // Four corners cover the first polygon only, so the UV tag is shorter than the polygon list. The
  // weight box is ticked below because textures are written in the same chunk as the weights.
  AddTag<HxVector>(op, HX_TYPE_TAG_UVW, "",
                   {{0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}}, 4);
  RunExporter([&](host::Dialog& d) {
    Range(0, 0)(d);
    d.Check(kWriteWeights, true);
  });
  EXPECT_TRUE(MessageTexts().empty());
  auto frame = Read("wave_0000.bin");
  ASSERT_TRUE(frame);
  EXPECT_EQ(Indices(*frame), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 1, 2, 4}));
  // A v of 0.5 stays 0.5 when flipped to 1 - v, so this checks that the first polygon's UVs
  // arrived, while vertex 4 below keeps zeros.
  EXPECT_FLOAT_EQ(frame->vertices[0].texture[1], 0.5f);
  EXPECT_FLOAT_EQ(frame->vertices[4].texture[0], 0.0f);  // its polygon has no UV corners
}

// Frame `frame` of "surface_": the fixture's shape with every vertex moved by `dx` in x.
std::string WriteMovedFrame(MeshImporterTest& test, std::int32_t frame, float dx) {
  // The padding gives four digits for frames 0 to 99: frame 5 becomes 0005 and frame 12 becomes
  // 0012. A larger number would come out longer and no longer match the sequence.
  auto record = OpenMeshBinFile(test.dir.File("surface_" + std::string(frame < 10 ? "000" : "00") +
                                              std::to_string(frame) + ".bin"),
                                true);
  FillMeshBin(*record, {.vertexCount = 3, .faceCount = 1});
  // The record is changed in memory before it is written. Shape and fill are the same for each
  // frame, so dx is the sole difference between two of them.
  for (MeshBinVertex& v : record->vertices) v.position[0] += dx;
  EXPECT_EQ(WriteMeshBin(record.get()), 1) << record->error;
  return record->path;
}

TEST_F(MeshExporterTest, VelocityFromMotionUsesTheNextFrameAtTheDocumentRate) {
  const std::string first = WriteMovedFrame(*this, 0, 0.0f);
  WriteMovedFrame(*this, 1, 1.0f);  // 100 host units further at frame 1
  // The importer is added after both files exist, so that its sequence includes frame 1. The
  // export range ends at frame 0, yet the velocity of frame 0 needs the positions of frame 1.
  AddImporter(first);
  EXPECT_EQ(RunExporter([&](host::Dialog& d) {
              Range(0, 0)(d);
              d.Check(kWriteVelocity, true);
              d.Check(kFromMotion, true);
            }),
            "Ready");
  auto frame = Read("wave_0000.bin");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->vertexCount, 3);
  for (const MeshBinVertex& v : frame->vertices) {
    // Each vertex moves from x to x + 1 in file units within one frame, and at 25 frames per
    // second that is 25 units per second.
    EXPECT_FLOAT_EQ(v.velocity[0], 25.0f);
    EXPECT_FLOAT_EQ(v.velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(v.velocity[2], 0.0f);
  }
}

TEST_F(MeshExporterTest, AnImportedFrameExportsByteIdenticalAndAMissingFrameIsCounted) {
  const MeshBinShape shape{.vertexCount = 5, .faceCount = 4, .weightCount = 3, .velocity = true};
  // The three frames exist before the importer picks the first one, so its range is 0 to 2 and the
  // later loss of frame 1 is a gap inside that range.
  WriteFrame(2, shape);
  const std::string missing = WriteFrame(1, shape);
  host::Node* importer = AddImporter(WriteFrame(0, shape));
  // Building the object before the dialog opens gives it its three weight maps, the number the
  // dialog is then expected to preselect.
  EvaluateAt(importer, 0);
  std::filesystem::remove(missing);  // gone from the sequence after the pick
  std::int32_t preselected = 0;
  const std::string status = RunExporter([&](host::Dialog& d) {
    preselected = d.Int(kWeightCount);
    Range(0, 2)(d);
    d.Check(kWriteWeights, true);
    d.Check(kWriteVelocity, true);
  });
  EXPECT_EQ(preselected, 3);
  // Byte equality means that the scale, the reversed winding, the flipped v and the weights each
  // survive import and export unchanged. Frame 2 being equal too shows that the gap at frame 1
  // does not stop the run.
  EXPECT_EQ(ReadFileBytes(dir.File("wave_0000.bin")), ReadFileBytes(dir.File("surface_0000.bin")));
  EXPECT_EQ(ReadFileBytes(dir.File("wave_0002.bin")), ReadFileBytes(dir.File("surface_0002.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("wave_0001.bin")));
  // Searching backwards from position 0 tests for a prefix, so the text after the file name is
  // left open here. The message box has to repeat the complete status.
  EXPECT_EQ(
      status.rfind("1 of 3 frames were not written; the first: " + dir.File("wave_0001.bin"), 0),
      0u)
      << status;
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{status});
}

// Export, then import the written frame with the mesh importer: points, triangles, UVs,
// weight maps and speed maps come back as the object had them.
TEST_F(MeshExporterTest, AnExportedMeshImportsBackValueByValue) {
  struct Case {
    std::string label;
    bool weights;         // UVs and weight maps (the weight-and-texture chunk)
    std::int32_t fluids;  // weight maps on the object
    bool velocity;
    bool twoOfOneName;  // a first object of the same name stands before the exported one
  };
  // The objects in these cases carry speed maps and a UV tag whether or not the boxes are ticked,
  // so the cases with a box left off also check that the data stays out of the file.
  const Case cases[] = {
      {"plain", false, 0, false, false},
      {"UVs and one fluid", true, 1, false, false},
      {"UVs, three fluids and speeds", true, 3, true, false},
      {"speeds only, second of two of one name", false, 0, true, true},
      {"everything, second of two of one name", true, 2, true, true},
  };
  // Numbering the runs gives each case its own file, such as trip0_0000.bin, so a failed export
  // cannot be hidden by the output of the case before it.
  std::int32_t run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The loop walks a copy of the list because freeing objects can change the live one. Starting
    // from an empty document also makes the menu positions 0 and 1 used below predictable.
    for (host::Node* op : std::vector<host::Node*>(doc.Objects())) host.Free(op);
    if (c.twoOfOneName) {
      host::Node* first = host.Alloc(HX_TYPE_POLYGON);
      first->SetName("surface");
      // A single point makes a mix-up visible: if the exporter found the object by its name and
      // took this one, the check for four points would fail.
      first->points() = {{9, 9, 9}};
      doc.InsertLast(first);
    }
    // Four points of distinct values, two triangles; every corner of a point has its UV.
    host::Node* op = host.Alloc(HX_TYPE_POLYGON);
    op->SetName("surface");
    op->points() = {{0, 0, 0}, {150, -25, 10}, {75, 300, -40}, {-60, 120, 5}};
    op->polygons() = {{0, 1, 2, 2}, {0, 2, 3, 3}};
    doc.InsertLast(op);
    const std::vector<HxVector> uv = {{0.1, 0.2, 0}, {0.9, 0.3, 0}, {0.4, 0.8, 0}, {0.05, 0.6, 0}};
    AddTag<HxVector>(op, HX_TYPE_TAG_UVW, "",
                     {uv[0], uv[1], uv[2], uv[2], uv[0], uv[2], uv[3], uv[3]}, 4);
    std::vector<std::vector<float>> weights(static_cast<std::size_t>(c.fluids));
    for (std::int32_t d = 0; d < c.fluids; ++d) {
      // Shares of each point that add up to 1 over the fluids.
      for (std::int32_t i = 0; i < 4; ++i) {
        // The last fluid gets a placeholder of 0 that the next loop replaces. With three fluids,
        // point 0 gets 0.125 * 1 / 3, about 0.042, from the first and 0.125 * 2 / 3, about 0.083,
        // from the second.
        const float share =
            d + 1 < c.fluids ? 0.125f * static_cast<float>(i + d + 1) / c.fluids : 0.0f;
        weights[static_cast<std::size_t>(d)].push_back(share);
      }
    }
    // The test for fluids guards weights.back(), which must not be called on an empty list. The
    // last map takes the remainder, 0.875 for point 0 of three fluids and 1 for a single fluid. It
    // has to be the remainder because the file does not store the last weight.
    for (std::size_t i = 0; i < 4 && c.fluids > 0; ++i) {
      float rest = 1.0f;
      for (std::size_t d = 0; d + 1 < weights.size(); ++d) rest -= weights[d][i];
      weights.back()[i] = rest;
    }
    for (std::int32_t d = 0; d < c.fluids; ++d) {
      AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Weight_" + std::to_string(d + 1),
                    weights[static_cast<std::size_t>(d)]);
    }
    const std::vector<float> speeds[3] = {{1, 2, 3, 4}, {-0.5f, 0, 0.5f, 8}, {7, 7, -7, 0}};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // The std::string around the prefix is needed: adding a character to a plain literal would
      // move the pointer instead of appending the letter.
      AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, std::string("HX_Mesh_Speed") + "XYZ"[axis],
                    speeds[axis]);
    }

    const std::string name = "trip" + std::to_string(run++) + "_";
    EXPECT_EQ(RunExporter([&](host::Dialog& d) {
                // The object is chosen first because choosing it puts its name into the name
                // gadget. Range then enters "wave_", and the next line replaces that with this
                // run's own prefix.
                EXPECT_TRUE(d.Choose(kObject, c.twoOfOneName ? 1 : 0));
                Range(0, 0)(d);
                d.Enter(kName, name);
                // Both boxes are set explicitly, also to false, because the dialog opens with the
                // settings of the case before. The fourth case would otherwise inherit the ticked
                // weight box of the third.
                d.Check(kWriteWeights, c.weights);
                d.Check(kWriteVelocity, c.velocity);
              }),
              "Ready");
    host::Node* importer = AddImporter(dir.File(name + "0000.bin"));
    host::Node* built = EvaluateAt(importer, 0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->points().size(), 4u);
    // Positions are divided by 100, stored as floats and multiplied again, so values such as 10,
    // which becomes 0.1, come back with a small rounding error.
    for (std::size_t i = 0; i < 4; ++i) ExpectNear(built->points()[i], op->points()[i], 1e-4);
    ASSERT_EQ(built->polygons().size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
      const HxPolygon& got = built->polygons()[f];
      const HxPolygon& want = op->polygons()[f];
      EXPECT_EQ((std::vector<std::int32_t>{got.a, got.b, got.c, got.d}),
                (std::vector<std::int32_t>{want.a, want.b, want.c, want.d}));
    }

    host::Node* uvTag = built->TagOfType(HX_TYPE_TAG_UVW);
    // UVs travel in the weight-and-texture chunk, so the built object has a UV tag exactly when
    // that box was ticked.
    ASSERT_EQ(uvTag != nullptr, c.weights);
    if (uvTag != nullptr) {
      const auto* corners = static_cast<const HxVector*>(uvTag->tagData());
      const auto* original =
          static_cast<const HxVector*>(op->TagOfType(HX_TYPE_TAG_UVW)->tagData());
      for (std::size_t k = 0; k < 8; ++k) {
        if (k % 4 == 3) continue;  // the fourth corner of a triangle is the host's business
        ExpectNear(corners[k], original[k], 1e-6);
      }
    }
    for (std::int32_t d = 0; d < 3; ++d) {
      const std::vector<float> map = Map(built, "HX_Mesh_Weight_" + std::to_string(d + 1));
      if (!c.weights || c.fluids < 2 || d >= c.fluids) {
        EXPECT_TRUE(map.empty()) << d;  // one fluid or none: no weight maps
        continue;
      }
      ASSERT_EQ(map.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(map[i], weights[static_cast<std::size_t>(d)][i], 1e-6) << d << " " << i;
      }
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::vector<float> map = Map(built, std::string("HX_Mesh_Speed") + "XYZ"[axis]);
      // Speeds are compared exactly: they are written and read without scaling, and the test
      // values are exact as floats. Without the velocity box the map has to be missing, which Map
      // reports as an empty list.
      EXPECT_EQ(map, c.velocity ? speeds[axis] : std::vector<float>{}) << axis;
    }
    host.Free(importer);
  }
}

TEST_F(MeshExporterTest, RefusedSettingsShowOneMessageAndWriteNothing) {
  AddWave();
  // Each script spoils one setting of an otherwise valid dialog, so the single message expected
  // can be traced to that setting.
  struct Case {
    std::function<void(host::Dialog&)> user;
    std::string message;
  } cases[] = {
      {[](host::Dialog& d) { d.Enter(kFolder, ""); },
       "Please set the folder of the mesh sequence!"},
      {[](host::Dialog& d) { d.Enter(kName, ""); }, "Please set a name for the mesh sequence!"},
      {[](host::Dialog& d) { d.EnterInt(kStep, 0); }, "Inc frame must be greater than zero!"},
      {[](host::Dialog& d) { d.EnterInt(kLast, -1); },
       "The last frame must not be before the first frame!"},
      {[](host::Dialog& d) { d.EnterInt(kDigits, -5); },
       "The frame digits must be between 0 and 10!"},
      {[](host::Dialog& d) {
         // The box is ticked first because the count gadget is disabled until then.
         d.Check(kWriteWeights, true);
         d.EnterInt(kWeightCount, -1);
       },
       "The weight count must be between 0 and 1024!"},
      {[](host::Dialog& d) {
         d.Check(kWriteWeights, true);
         d.EnterInt(kWeightCount, 200000000);
       },
       "The weight count must be between 0 and 1024!"},
      {[](host::Dialog& d) {
         // 1025 is the first value above the limit; 1024 itself is accepted, as the test of the
         // largest count shows.
         d.Check(kWriteWeights, true);
         d.EnterInt(kWeightCount, 1025);
       },
       "The weight count must be between 0 and 1024!"},
      {[](host::Dialog& d) { d.Enter(kName, std::string(600, 'n')); },
       "The file name is too long: " + dir.path().string() + "/" + std::string(600, 'n')},
  };
  doc.SetFrame(7);
  for (const Case& c : cases) {
    // The message list is compared as a whole, so texts from the previous case have to be cleared.
    host.ClearMessages();
    const std::string status = RunExporter([&](host::Dialog& d) {
      Range(0, 2)(d);
      c.user(d);
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(Files().empty()) << c.message;
    // The status must not mention an exported frame, which shows that the settings were refused
    // before the frame loop began.
    EXPECT_EQ(status.find("Export frame"), std::string::npos) << status;
    EXPECT_EQ(doc.time().numerator, 7) << c.message;
  }
}

TEST_F(MeshExporterTest, TheLargestWeightCountIsWrittenAndReadBack) {
  host::Node* op = AddWave();
  AddTag<float>(op, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Weight_1", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  EXPECT_EQ(RunExporter([&](host::Dialog& d) {
              Range(0, 0)(d);
              d.Check(kWriteWeights, true);
              // The object has one map but 1024 weights are asked for. Point 4 has 0.5 in the
              // first, the weights without a map are zero, and the last one becomes 1 - 0.5 = 0.5.
              d.EnterInt(kWeightCount, 1024);
            }),
            "Ready");
  auto frame = Read("wave_0000.bin");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->weightCount, 1024);
  const std::span<const float> w = MeshBinVertexWeights(*frame, 4);
  ASSERT_EQ(w.size(), 1024u);
  EXPECT_FLOAT_EQ(w[0], 0.5f);
  EXPECT_FLOAT_EQ(w[1], 0.0f);  // no map: zero
  EXPECT_FLOAT_EQ(w[1023], 0.5f);
}

// Two objects of one name: each export writes the geometry of the one chosen.
TEST_F(MeshExporterTest, OfTwoObjectsOfOneNameTheChosenOneIsWritten) {
  AddWave();
  host::Node* second = AddWave();
  // Moving point 4 gives the two objects different geometry under one name: y and z are 2 and 0.25
  // in the file for the first, 3 and 0.75 for the second.
  second->points()[4] = {50, 300, 75};
  // Both runs write the same file name, so the second also has to replace the file left by the
  // first; otherwise its values would still be those of object 0.
  for (const std::int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    RunExporter([&](host::Dialog& d) {
      EXPECT_TRUE(d.Choose(kObject, index));
      Range(0, 0)(d);
    });
    auto frame = Read("wave_0000.bin");
    ASSERT_TRUE(frame);
    EXPECT_FLOAT_EQ(frame->vertices[4].position[1], index == 0 ? 2.0f : 3.0f);
    EXPECT_FLOAT_EQ(frame->vertices[4].position[2], index == 0 ? 0.25f : 0.75f);
  }
}

TEST_F(MeshExporterTest, FramesThatCannotBeWrittenAreCountedAndAnOldFileStays) {
  AddWave();
  // A directory under the target name makes writing frame 1 fail on any platform without touching
  // permissions, and it has to be still there afterwards.
  std::filesystem::create_directory(dir.File("wave_0001.bin"));  // in the way of frame 1
  const std::string status = RunExporter(Range(0, 1));
  EXPECT_EQ(
      status.rfind("1 of 2 frames were not written; the first: " + dir.File("wave_0001.bin"), 0),
      0u)
      << status;
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{status});
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("wave_0001.bin")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("wave_0000.bin")));
  // The two entries are the file of frame 0 and the blocking directory. A temporary file starting
  // with "wave_" would raise the count.
  EXPECT_EQ(Files().size(), 2u);  // no temporary left beside them
}

TEST_F(MeshExporterTest, SettingsComeBackFromTheDocument) {
  AddWave("first");
  AddWave("second");
  RunExporter([&](host::Dialog& d) {
    EXPECT_EQ(d.MenuEntries(kObject).size(), 2u);
    EXPECT_TRUE(d.Choose(kObject, 1));
    // Choosing an object fills in its name, which is why Range comes after the choice when a test
    // wants its own prefix.
    EXPECT_EQ(d.Text(kName), "second");
    Range(0, 0)(d);
    d.Check(kWriteVelocity, true);
  });
  std::string name;
  bool velocity = false;
  // The second opening only looks at the gadgets and leaves without pressing Export. The two
  // locals start out different from the expected values, so the checks after the command fail if
  // the dialog did not open.
  host.dialogs().QueueModal([&](host::Dialog& d) {
    name = d.Text(kName);
    velocity = d.Bool(kWriteVelocity);
    EXPECT_EQ(d.Text(kFolder), dir.path().string());
    EXPECT_EQ(d.Int(kDigits), 4);
  });
  host.ExecuteCommand(kExporter);
  // The name shown is that of the object chosen in the first run, not the "wave_" typed
  // afterwards, while folder, digits and the velocity box come back as they were entered.
  EXPECT_EQ(name, "second");
  EXPECT_TRUE(velocity);
}

}  // namespace
}  // namespace hyxel::testing
