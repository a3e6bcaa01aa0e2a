// `hyxel preview` and the preview `hyxel demo` writes: pixels that must show a particle, the
// box or the legend in their colours, and pixels that must stay background.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

// Runs `hyxel preview` and `hyxel demo` as a user would and checks the pictures they write pixel
// by pixel. The fixture writes a two-frame particle sequence into a temporary folder before each
// of its tests; a test then passes a file and flags to RunHyxel, checks the exit code and the
// messages, and compares chosen pixels of the loaded PNG. The expected positions hold for the
// fixture's camera and its 200x100 image, so the particles, the camera string and the pixel
// numbers must change together. The channels are ints so that -1 can stand for a pixel outside the
// image.
struct Rgb {
  int r, g, b;
};

class PreviewCommandTest : public ::testing::Test {
 protected:
  // A slow particle at x = -1 and a fast one at x = 1 (file units), frames 0 and 1.
  void SetUp() override {
    // Both frames hold the same particles, so a pixel expected in one frame's picture is expected
    // in the other's too.
    for (int frame : {0, 1}) {
      std::vector<BinParticle> particles = {testing::MakeBinParticle(1),
                                            testing::MakeBinParticle(2)};
      const float x[2] = {-1.0f, 1.0f};
      const float speed[2] = {1.0f, 3.0f};
      // With y and z at 0 both particles land on the picture's middle row, and each one's speed is
      // its x velocity alone.
      for (int i = 0; i < 2; ++i) {
        particles[i].position[0] = x[i];
        particles[i].position[1] = particles[i].position[2] = 0.0f;
        particles[i].velocity[0] = speed[i];
        particles[i].velocity[1] = particles[i].velocity[2] = 0.0f;
      }
      testing::WriteBinFrame(dir.File("drop_" + std::to_string(frame) + ".bin"), 12, particles);
    }
  }
  host::Bitmap Load(const std::string& path) {
    host::Bitmap image;
    std::string error;
    // ASSERT_TRUE works only in functions that return void, so a failed load is recorded here and
    // the calling test carries on.
    EXPECT_TRUE(image.Load(path, error)) << path << ": " << error;
    return image;
  }
  static Rgb At(const host::Bitmap& image, int x, int y) {
    // Four bytes a pixel, row after row: in an image 200 wide, (79, 50) starts at byte (50 * 200 +
    // 79) * 4 = 40316.
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    // Past the end of the data each channel becomes -1, which no byte equals, so the comparison
    // fails instead of reading out of bounds. x must be below the width, or the index lands in a
    // later row.
    if (i + 3 >= image.rgba.size()) return {-1, -1, -1};
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }
  static void ExpectColor(const host::Bitmap& image, int x, int y, Rgb expected) {
    const Rgb c = At(image, x, y);
    EXPECT_EQ(c.r, expected.r) << x << "," << y;
    EXPECT_EQ(c.g, expected.g) << x << "," << y;
    EXPECT_EQ(c.b, expected.b) << x << "," << y;
  }

  // Must stay declared before `file`, whose initialiser calls it: members are initialised in the
  // order of their declaration.
  TempDir dir;
  std::string file = dir.File("drop_0.bin");
  // Looking at the origin from 1000 units in front: host x = +-100 lands at 100 +- 20.8.
  std::string camera = " --camera 0,0,-1000,0,0,0 --size 200x100";
};

const Rgb kBackground{41, 43, 48};

TEST_F(PreviewCommandTest, PaintsThePointsInTheirColoursWithTheLegend) {
  const std::string out = dir.File("speed.png");
  // The path names frame 0's file; --frame 1 picks another frame of the same sequence.
  const auto run =
      RunHyxel("preview " + file + " --frame 1 --color velocity --out " + out + camera);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The speeds 1 and 3 are reported as their squares, 1 and 9.
  EXPECT_EQ(run.out, "wrote " + out + ": frame 1, 2 particles, velocity 1 to 9\n");
  const host::Bitmap image = Load(out);
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 100);
  ExpectColor(image, 79, 50, {0, 0, 255});  // the slow one: the gradient's start
  ExpectColor(image, 121, 50, {255, 0, 0});
  // The gap between the particles, a corner, a spot near the right edge, and ten rows above the
  // slow particle, which fails if its dot grows that far.
  for (auto [x, y] : {std::pair{100, 50}, {5, 5}, {195, 40}, {79, 40}}) {
    ExpectColor(image, x, y, kBackground);
  }
  // The legend's bar runs from blue to red along the bottom.
  ExpectColor(image, 12, 68, {0, 0, 255});
  // Column 187 has 12 columns to its right, as column 12 has to its left.
  ExpectColor(image, 187, 68, {255, 0, 0});
}

TEST_F(PreviewCommandTest, DrawsTheBoxAndOneImagePerFrame) {
  // The # in the name is replaced by the frame number, giving box_0.png and box_1.png.
  const auto run = RunHyxel("preview " + file + " --frames 0:1 --display box --out " +
                            dir.File("box_#.png") + camera);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int frame : {0, 1}) {
    const host::Bitmap image = Load(dir.File("box_" + std::to_string(frame) + ".png"));
    ExpectColor(image, 100, 50, {255, 255, 255});  // the flat box is one line from x 79 to 121
    ExpectColor(image, 100, 45, kBackground);
    ExpectColor(image, 60, 50, kBackground);
  }
}

TEST_F(PreviewCommandTest, AFrameWhoseFileDoesNotReadKeepsItsEarlierImage) {
  // A particle and a mesh sequence of frames 0 to 3 whose frame 2 is cut short.
  testing::WriteMeshBinFixture(dir.File("surf_0.bin"), {.vertexCount = 4, .faceCount = 2});
  for (const std::string kind : {"drop", "surf"}) {
    SCOPED_TRACE(kind);
    const std::string first = dir.File(kind + "_0.bin"), cut = dir.File(kind + "_2.bin");
    // SetUp has already written drop_1.bin, and copy_file fails on an existing target without this
    // option. Frame 3 is new for both kinds.
    std::filesystem::copy_file(first, dir.File(kind + "_1.bin"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(first, dir.File(kind + "_3.bin"));
    std::vector<std::uint8_t> bytes = testing::ReadFileBytes(first);
    bytes.resize(20);
    testing::WriteFileBytes(cut, bytes);
    const std::string kept = dir.File(kind + "_img_2.png");
    // Three bytes that are no picture, so that any write to this file shows in the comparison
    // below.
    testing::WriteFileBytes(kept, {1, 2, 3});
    const auto run = RunHyxel("preview " + first + " --frames 0:3 --out " +
                              dir.File(kind + "_img_#.png") + " --size 32x32");
    EXPECT_EQ(run.exitCode, 1);
    // rfind with start position 0 can match only at the very beginning, which makes this a test
    // for a prefix.
    EXPECT_EQ(run.err.rfind("hyxel: frame 2: " + cut + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("but the file ends at byte 20"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(kept), std::string::npos) << run.out;
    EXPECT_EQ(testing::ReadFileBytes(kept), (std::vector<std::uint8_t>{1, 2, 3}));
    Load(dir.File(kind + "_img_3.png"));  // the frames after it are drawn
  }
}

TEST_F(PreviewCommandTest, RefusesBadUsageAndBadFiles) {
  // Exit code 2 marks a command line that is refused, 1 a file that cannot be used, whether read
  // or written.
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::string cut = dir.File("cut_0.bin");
  testing::WriteFileBytes(cut, {0xDA, 0xBA});
  testing::WriteFileBytes(dir.File("drop.txt"), {1});
  const std::vector<Case> cases = {
      {cut, 1, cut + ": particle BIN: the magic needs 4 bytes at byte 0"},
      {file + " --size 10", 2, "--size 10: expected WxH"},
      {file + " --display dots", 2, "--display dots: expected points, circles or box"},
      {file + " --color colour", 2, "--color colour: expected none, a property name"},
      {file + " --camera 1,2,3", 2, "--camera 1,2,3: expected PX,PY,PZ,TX,TY,TZ"},
      {file + " --frames 1:2 --out a.png", 2, "with --frames the name needs #"},
      {file + " --frames 2:1 --out a#.png", 2, "--frames 2:1: expected A:B"},
      {dir.File("drop.txt"), 1, "Only .bin, .pxy or .hxc extension is accepted"},
      {file + " --out " + dir.File("missing/folder/a.png"), 1, dir.File("missing/folder/a.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel("preview " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(DemoPreviewTest, TheDemoNamesThePreviewOfItsLastFrame) {
  TempDir dir;
  const auto run = RunHyxel("demo --out " + dir.File("splash"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string path = dir.File("splash/splash_preview.png");
  EXPECT_NE(run.out.find("preview of frame 5: " + path + "\n"), std::string::npos) << run.out;
  host::Bitmap image;
  std::string error;
  ASSERT_TRUE(image.Load(path, error)) << error;
  // Something other than the background is drawn in the middle of the picture.
  int drawn = 0;
  // Steps one RGBA pixel at a time over the whole image. A pixel counts once if any of its three
  // colour channels differs from the background.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    drawn += image.rgba[i] != 41 || image.rgba[i + 1] != 43 || image.rgba[i + 2] != 48;
  }
  EXPECT_GT(drawn, 1000);
}

}  // namespace
}  // namespace hyxel
