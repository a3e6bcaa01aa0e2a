// `hyxel preview` of a mesh sequence: flat-shaded faces hidden behind nearer ones, wire
// edges, and the options that only particles take.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/bitmap.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

struct Rgb {
  int r, g, b;
};

class MeshPreviewCommandTest : public ::testing::Test {
 protected:
  // A small triangle facing the camera at z = -1 in front of a large one tilted by 45 degrees
  // around x at z = 3..7 (file units). The near one is written first, so only a depth test
  // keeps the far one from covering it.
  void SetUp() override {
    testing::MdFixture md;
    md.channels = {{0, "position", "", 6}};
    md.vertexCount = 6;
    md.values = {-0.5f, -0.5f, -1, 0.5f, -0.5f, -1, 0, 0.5f, -1, -2, -2, 3, 2, -2, 3, 0, 2, 7};
    md.faces = {{0, 1, 2}, {3, 4, 5}};
    md.faceCount = 2;
    testing::WriteFileBytes(file, testing::MdFileBytes(md));
  }
  Rgb At(const std::string& path, int x, int y) {
    host::Bitmap image;
    std::string error;
    EXPECT_TRUE(image.Load(path, error)) << path << ": " << error;
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    if (image.width != 200 || i + 3 >= image.rgba.size()) return {-1, -1, -1};
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }
  static void ExpectNear(Rgb actual, Rgb expected, const std::string& where) {
    EXPECT_LE(std::abs(actual.r - expected.r), 2) << where;
    EXPECT_LE(std::abs(actual.g - expected.g), 2) << where;
    EXPECT_LE(std::abs(actual.b - expected.b), 2) << where;
  }

  TempDir dir;
  std::string file = dir.File("surface_0001.md");
  // From 1000 units in front: host (x, y) at depth d lands at (100, 50) + (x, -y) / d * 207.
  std::string camera = " --camera 0,0,-1000,0,0,0 --size 200x100";
};

const Rgb kBackground{41, 43, 48};

TEST_F(MeshPreviewCommandTest, ShadedFacesShowTheNearestFaceLitFromTheCamera) {
  const std::string out = dir.File("shaded.png");
  const auto run = RunHyxel("preview " + file + " --out " + out + camera);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + out + ": frame 1, 2 polygons\n");
  // The near face, facing the camera: the full mesh colour.
  ExpectNear(At(out, 100, 50), {184, 194, 209}, "near face");
  // Only the far face below the near one: dimmer by its tilt (cosine 0.74 to the camera).
  ExpectNear(At(out, 100, 70), {148, 156, 168}, "far face");
  ExpectNear(At(out, 100, 5), kBackground, "above both");
  ExpectNear(At(out, 10, 50), kBackground, "left of both");
}

TEST_F(MeshPreviewCommandTest, WireDrawsTheEdgesOnly) {
  const std::string out = dir.File("wire.png");
  const auto run = RunHyxel("preview " + file + " --display wire --out " + out + camera);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectNear(At(out, 100, 82), {217, 222, 230}, "the far face's lower edge");
  ExpectNear(At(out, 100, 50), kBackground, "inside the faces");
}

TEST_F(MeshPreviewCommandTest, ParticleOptionsAreRefusedForMeshes) {
  for (const std::string options : {" --display points", " --color velocity"}) {
    SCOPED_TRACE(options);
    const auto run = RunHyxel("preview " + file + options + " --out " + dir.File("x.png"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(options.substr(1, options.find(' ', 1) - 1)), std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace hyxel
