// Painting an imported SD scene into a PNG.

#include "tools/hyxel/scene_preview.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "host/math.h"
#include "host/node.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/preview.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kDocumentFps = 25;

// The camera's horizontal angle from its lens.
double FieldOfView(const host::Node& camera) {
  // The angle is in radians: an aperture of 36 with a focal length of 36 gives 2 * atan(0.5),
  // about 0.927 or 53 degrees.
  const double focal = camera.data().GetReal(HX_CAMERA_FOCAL_LENGTH, 36.0);
  const double aperture = camera.data().GetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
  // Written as negated comparisons so that NaN, which fails every comparison, takes the default
  // angle along with zero and negative values.
  if (!(focal > 0.0) || !(aperture > 0.0)) return host::RasterCamera().fieldOfView;
  return 2.0 * std::atan(aperture / (2.0 * focal));
}

// A camera that frames the world points of `objects`.
host::RasterCamera FramingObjects(const std::vector<host::Node*>& objects, double aspect) {
  // The box starts inside out, so the first point sets both corners; if no object has points it
  // reaches FramingCamera still inverted.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  HxVector lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (host::Node* op : objects) {
    const host::Matrix world = op->GlobalMatrix();
    for (const HxVector& point : op->points()) {
      const HxVector p = host::Transform(world, point);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  return host::FramingCamera(lo, hi, aspect);
}

}  // namespace

ScenePicture PaintScene(const SceneImportSession& session, const PreviewView& view,
                        host::PolygonStyle style) {
  const std::vector<host::Node*> objects = session.ImportedObjects();
  // Stays null when the view brings its own camera, which therefore wins; the picture's
  // throughSceneCamera flag follows from this pointer too.
  host::Node* sceneCamera = view.camera ? nullptr : session.Camera();
  host::RasterCamera camera;
  // Through the scene's camera everything is placed in the camera's own space, so that its
  // bank turns the picture as well.
  host::Matrix toView;
  if (view.camera) {
    camera = *view.camera;
  } else if (sceneCamera != nullptr) {
    // The inverse takes world points into the camera's space, which is why the raster camera then
    // sits at the origin.
    toView = host::Invert(sceneCamera->GlobalMatrix());
    camera.position = {0, 0, 0};
    camera.target = {0, 0, 1};  // a host camera looks along its Z axis
    camera.fieldOfView = FieldOfView(*sceneCamera);
  } else {
    // The cast keeps the division from being an integer one: 1920 by 1080 gives 1.78, not 1.
    camera = FramingObjects(objects, static_cast<double>(view.width) / view.height);
  }
  ScenePicture picture{host::RasterImage(view.width, view.height, kPreviewBackground), 0,
                       sceneCamera != nullptr};
  host::PolygonPainter painter(picture.image, camera);
  for (host::Node* op : objects) {
    const HxVector colour = op->data().GetVector(HX_OBJECT_COLOR, {0.8, 0.8, 0.8});
    picture.polygons += painter.Paint(
        *op, host::Multiply(toView, op->GlobalMatrix()),
        {static_cast<float>(colour.x), static_cast<float>(colour.y), static_cast<float>(colour.z)},
        style);
  }
  return picture;
}

int RunScenePreview(const ScenePreviewArguments& args) {
  SceneImportSession session;
  std::string error;
  // Open runs only if Start succeeded, so the error printed belongs to the step that failed.
  if (!session.Start(args.library, error) ||
      !session.Open(args.file, kDocumentFps, SceneImportOptions{}, error)) {
    std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  // Messages from opening are taken before the loop: they are printed without a frame number and
  // do not fail the command.
  for (const std::string& message : session.TakeMessages()) {
    std::cerr << "hyxel: " << args.file << ": " << message << "\n";
  }
  // A range wins over a single frame, and with neither the scene's first frame is painted.
  const std::int32_t first =
      args.frames ? args.frames->first : args.frame.value_or(session.firstFrame());
  const std::int32_t last = args.frames ? args.frames->second : first;
  bool failed = false;
  // The test at the bottom makes the last frame inclusive: 3 to 5 paints 3, 4 and 5. It tests
  // equality, so the range has to run upwards.
  for (std::int32_t frame = first;; ++frame) {
    session.Play(frame);
    // A frame that did not read is painted as the scene stands, and fails the command.
    for (const std::string& problem : session.TakeMessages()) {
      std::cerr << "hyxel: frame " << frame << ": " << problem << "\n";
      failed = true;
    }
    const std::string out = args.frames ? FramePath(args.out, frame) : args.out;
    const ScenePicture picture = PaintScene(session, args.view, args.style);
    // Unlike a frame that did not read, a picture that cannot be written ends the run at once;
    // files of earlier frames stay.
    if (!host::WritePng(picture.image, out, error)) {
      std::cerr << "hyxel: " << error << "\n";
      return kExitBadInput;
    }
    std::cout << "wrote " << out << ": frame " << frame << ", " << session.ImportedObjects().size()
              << " objects, " << picture.polygons << " polygons"
              << (picture.throughSceneCamera ? ", through the scene's camera" : "") << "\n";
    if (frame == last) break;
  }
  return failed ? kExitBadInput : kExitOk;
}

}  // namespace hyxel::tool
