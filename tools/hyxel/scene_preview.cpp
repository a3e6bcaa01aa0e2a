// Drawing an imported SD scene into a PNG.

#include "tools/hyxel/scene_preview.h"

#include <cmath>
#include <iostream>

#include "host/math.h"
#include "host/node.h"
#include "host/view.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/preview.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kDocumentFps = 25;

// The edges of a polygon; a triangle repeats its third corner as the fourth.
void DrawPolygonEdges(host::View& view, const std::vector<HxVector>& points,
                      const HxPolygon& polygon) {
  const std::int32_t corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
  const int count = polygon.c == polygon.d ? 3 : 4;
  for (int i = 0; i < count; ++i) {
    const std::int32_t from = corners[i];
    const std::int32_t to = corners[(i + 1) % count];
    const auto size = static_cast<std::int32_t>(points.size());
    if (from < 0 || to < 0 || from >= size || to >= size) continue;
    view.DrawLine(points[static_cast<std::size_t>(from)], points[static_cast<std::size_t>(to)], 0);
  }
}

// The camera's horizontal angle from its lens.
double FieldOfView(const host::Node& camera) {
  const double focal = camera.data().GetReal(HX_CAMERA_FOCAL_LENGTH, 36.0);
  const double aperture = camera.data().GetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
  if (!(focal > 0.0) || !(aperture > 0.0)) return host::RasterCamera().fieldOfView;
  return 2.0 * std::atan(aperture / (2.0 * focal));
}

}  // namespace

host::RasterImage DrawScene(const SceneImportSession& session, const PreviewView& view) {
  host::Node* sceneCamera = view.camera ? nullptr : session.Camera();
  // Through the scene's camera everything is drawn in the camera's own space, so that its
  // bank turns the picture as well.
  const host::Matrix toView =
      sceneCamera != nullptr ? host::Invert(sceneCamera->GlobalMatrix()) : host::Matrix();
  host::View drawing;
  for (host::Node* op : session.ImportedObjects()) {
    drawing.SetMatrix(host::Multiply(toView, op->GlobalMatrix()));
    drawing.SetPen(op->data().GetVector(HX_OBJECT_COLOR, {0.8, 0.8, 0.8}));
    if (op->polygons().empty()) {
      drawing.DrawPoints(op->points().data(), static_cast<std::int32_t>(op->points().size()),
                         nullptr, 0);
    }
    for (const HxPolygon& polygon : op->polygons())
      DrawPolygonEdges(drawing, op->points(), polygon);
  }
  host::RasterCamera camera;
  if (view.camera) {
    camera = *view.camera;
  } else if (sceneCamera != nullptr) {
    camera.position = {0, 0, 0};
    camera.target = {0, 0, 1};  // a host camera looks along its Z axis
    camera.fieldOfView = FieldOfView(*sceneCamera);
  } else {
    camera =
        host::FramingCamera(drawing.recording(), static_cast<double>(view.width) / view.height);
  }
  return host::Rasterize(drawing.recording(), camera, view.width, view.height, kPreviewBackground);
}

int RunScenePreview(const ScenePreviewArguments& args) {
  SceneImportSession session;
  std::string error;
  if (!session.Start(args.library, error) ||
      !session.Open(args.file, kDocumentFps, SceneImportOptions{}, error)) {
    std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  for (const std::string& message : session.TakeMessages()) {
    std::cerr << "hyxel: " << args.file << ": " << message << "\n";
  }
  const std::int32_t first =
      args.frames ? args.frames->first : args.frame.value_or(session.firstFrame());
  const std::int32_t last = args.frames ? args.frames->second : first;
  for (std::int32_t frame = first;; ++frame) {
    session.Play(frame);
    const std::string out = args.frames ? FramePath(args.out, frame) : args.out;
    if (!host::WritePng(DrawScene(session, args.view), out, error)) {
      std::cerr << "hyxel: " << error << "\n";
      return kExitBadInput;
    }
    std::cout << "wrote " << out << ": frame " << frame << ", " << session.ImportedObjects().size()
              << " objects"
              << (args.view.camera || session.Camera() == nullptr ? ""
                                                                  : ", through the scene's camera")
              << "\n";
    if (frame == last) break;
  }
  return kExitOk;
}

}  // namespace hyxel::tool
