// `hyxel preview SCENE.sd`: the imported objects painted through the imported camera, as it
// moves and turns from frame to frame.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/sd/sd_version.h"
#include "formats/sd/sd_write.h"
#include "host/bitmap.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

void Check(int written, const SDFile& file) {
  if (written == 0) throw std::runtime_error(file.error);
}

// Frames 0 and 1: one triangle (-1,-1,0), (1,-1,0), (0,1,0) standing 5 units in front of a
// camera at the origin with a horizontal view of 1 radian. At frame 1 the camera banks 90
// degrees: its X axis points up the world's Y axis.
void WriteTriangleScene(const std::string& path) {
  std::string error;
  std::unique_ptr<SDFile> file = OpenSDFile(path, true, &error);
  if (file == nullptr) throw std::runtime_error(error);
  SDHeader& header = file->header;
  header.version = kSDWriteVersion;
  header.hasCamera = 1;
  header.objectCount = 1;
  header.firstFrame = 0;
  header.lastFrame = 1;
  SDObjectHeader object;
  object.name = "triangle";
  object.vertexCount = 3;
  object.triangleCount = 1;
  object.colour[0] = 1.0f;
  SetSDObjectSizes(object, kSDWriteVersion);
  header.firstFrameOffset =
      static_cast<std::int32_t>(107 + object.headerSize + object.geometrySize);
  header.frameBlockSize = static_cast<std::int32_t>(280 + object.name.size());
  Check(WriteSDHeader(*file), *file);
  Check(WriteSDObjectHeader(*file, object), *file);
  Check(WriteSDVertices(*file, std::vector<float>{-1, -1, 0, 1, -1, 0, 0, 1, 0}), *file);
  SDFace face;
  face.a = 0, face.b = 1, face.c = 2;
  Check(WriteSDFace(*file, face), *file);
  file->cameraHeader.fieldOfView = 1.0f;
  Check(WriteSDCameraHeader(*file), *file);
  // The host camera's X axis is the negated first row, its Z axis the negated third.
  const float rows[2][12] = {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0},
                             {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0}};
  for (std::int32_t frame = 0; frame < 2; ++frame) {
    Check(WriteSDFrameNumber(*file, frame), *file);
    SDObjectFrame record;
    record.name = object.name;
    const float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5};
    std::copy(std::begin(matrix), std::end(matrix), record.matrix);
    std::fill(std::begin(record.scale), std::end(record.scale), 1.0f);
    Check(WriteSDObjectFrame(*file, record), *file);
    file->cameraFrame = SDCameraFrame();
    std::copy(std::begin(rows[frame]), std::end(rows[frame]), file->cameraFrame.matrix);
    file->cameraFrame.matrix[15] = 1.0f;
    Check(WriteSDCameraFrame(*file), *file);
  }
  Check(CloseSDFileStream(*file), *file);
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb At(const host::Bitmap& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

const Rgb kBackground{41, 43, 48};
const Rgb kObjectColour{204, 204, 204};  // the host's default display colour

host::Bitmap Load(const std::string& path) {
  host::Bitmap image;
  std::string error;
  EXPECT_TRUE(image.Load(path, error)) << path << ": " << error;
  return image;
}

// 640 x 480 with 320 / tan(0.5) = 586.2 pixels per unit of depth: the apex (0, 100, 500)
// lands 117 pixels above the centre and the bottom edge 117 below; banked, the apex lands 117
// pixels right of the centre and the bottom edge as far left.
TEST(ScenePreviewCommandTest, PaintsTheObjectsThroughTheSceneCameraAsItTurns) {
  TempDir dir;
  const std::string scene = dir.File("triangle.sd");
  WriteTriangleScene(scene);
  const auto run = RunHyxel("preview " + scene + " --frames 0:1 --out " + dir.File("f_#.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + dir.File("f_0.png") +
                         ": frame 0, 1 objects, 1 polygons, through the scene's camera\nwrote " +
                         dir.File("f_1.png") +
                         ": frame 1, 1 objects, 1 polygons, through the scene's camera\n");
  struct Expected {
    int frame;
    int insideX, insideY;    // just inside the apex
    int outsideX, outsideY;  // just inside the apex of the other frame
  };
  for (const Expected& e : {Expected{0, 320, 130, 430, 240}, Expected{1, 430, 240, 320, 130}}) {
    SCOPED_TRACE(e.frame);
    const host::Bitmap image = Load(dir.File("f_" + std::to_string(e.frame) + ".png"));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (auto [x, y] : {std::pair{e.insideX, e.insideY}, {320, 240}}) {
      const Rgb c = At(image, x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r > 150) << x << "," << y;  // lit grey
    }
    EXPECT_EQ(At(image, e.outsideX, e.outsideY), kBackground);
    EXPECT_EQ(At(image, 5, 5), kBackground);
  }

  // A camera given on the command line stands in for the scene's, which then neither moves
  // nor turns the picture: from (0, 0, -500) at the default angle of 0.9 radians the apex
  // lands 66 pixels above the centre at both frames.
  const auto given = RunHyxel("preview " + scene + " --frames 0:1 --camera 0,0,-500,0,0,0 --out " +
                              dir.File("c_#.png"));
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(given.out.find("scene's camera"), std::string::npos) << given.out;
  for (int frame : {0, 1}) {
    SCOPED_TRACE(frame);
    const host::Bitmap image = Load(dir.File("c_" + std::to_string(frame) + ".png"));
    EXPECT_NE(At(image, 320, 180), kBackground);
    EXPECT_EQ(At(image, 320, 170), kBackground);
    EXPECT_EQ(At(image, 430, 240), kBackground);
  }

  // As wire edges: the edges in the display colour, the inside left empty.
  const std::string wire = dir.File("wire.png");
  ASSERT_EQ(RunHyxel("preview " + scene + " --frame 0 --display wire --out " + wire).exitCode, 0);
  const host::Bitmap image = Load(wire);
  EXPECT_EQ(At(image, 320, 123), kObjectColour);
  EXPECT_EQ(At(image, 320, 357), kObjectColour);
  EXPECT_EQ(At(image, 320, 240), kBackground);
}

TEST(ScenePreviewCommandTest, RefusesParticleOptionsAndBadScenes) {
  TempDir dir;
  const std::string scene = dir.File("triangle.sd");
  WriteTriangleScene(scene);
  const std::string truncated = dir.File("cut.sd");
  {
    const std::string bytes = testing::ReadText(scene);
    std::FILE* out = std::fopen(truncated.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, 60, out);
    std::fclose(out);
  }
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {scene + " --color velocity", 2, "--color applies to particle sequences only"},
      {scene + " --set PI_SCALE=2", 2, "--set applies to particle and mesh sequences"},
      {scene + " --display circles", 2, "--display circles: expected shaded or wire"},
      {truncated, 1, "cut.sd"},
      {dir.File("missing.sd"), 1, "missing.sd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunHyxel("preview " + c.arguments + " --out " + dir.File("x.png"));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace hyxel
