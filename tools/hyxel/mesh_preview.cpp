/*
 * Turns one frame of a mesh import session into a PNG. WriteMeshPreview plays the frame first,
 * since the bounds for the camera and the cache to paint both come from that evaluation. It then
 * either stops before writing, when the frame's file does not read, or paints and saves the image.
 */
#include "tools/hyxel/mesh_preview.h"

#include <limits>

#include "host/node.h"

namespace hyxel::tool {

namespace {

constexpr host::Color kShadedColor{0.72f, 0.76f, 0.82f};
constexpr host::Color kWireColor{0.85f, 0.87f, 0.9f};

}  // namespace

// On an unknown name style keeps its former value.
bool ParseMeshStyleName(const std::string& text, host::PolygonStyle& style) {
  if (text == "shaded") {
    style = host::PolygonStyle::kShaded;
  } else if (text == "wire") {
    style = host::PolygonStyle::kWire;
  } else {
    return false;
  }
  return true;
}

MeshPreviewResult WriteMeshPreview(MeshImportSession& session, std::int32_t frame,
                                   const MeshPreviewRequest& request, const std::string& out) {
  MeshPreviewResult result;
  result.mesh = session.Play(frame);
  result.problems = session.TakeMessages();
  // An empty loadedFile alone is no failure: for a frame outside the sequence FrameProblem is
  // empty too, and an image is still written.
  if (result.mesh.loadedFile.empty()) {
    if (std::string problem = session.FrameProblem(frame); !problem.empty()) {
      // An empty picture of a frame that has data would replace an earlier good one.
      result.problems.push_back(std::move(problem));
      // A skipped frame also counts as ok, so a caller has to look at skipped to learn that no
      // image was written.
      result.ok = result.skipped = true;
      return result;
    }
  }
  const PreviewView& view = request.view;
  host::RasterCamera camera;
  if (view.camera) {
    camera = *view.camera;
  } else {
    // Without points the box is empty (low above high) and the default camera is used.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const bool empty = result.mesh.pointCount == 0;
    camera = host::FramingCamera(empty ? HxVector{kInf, kInf, kInf} : result.mesh.min,
                                 empty ? HxVector{-kInf, -kInf, -kInf} : result.mesh.max,
                                 static_cast<double>(view.width) / view.height);
  }
  host::RasterImage image(view.width, view.height, kPreviewBackground);
  // Without a cache nothing is painted and the image stays plain background.
  if (host::Node* built = session.importer().cache()) {
    host::PolygonPainter painter(image, camera);
    painter.Paint(*built, built->GlobalMatrix(),
                  request.style == host::PolygonStyle::kWire ? kWireColor : kShadedColor,
                  request.style);
  }
  result.ok = host::WritePng(image, out, result.error);
  return result;
}

}  // namespace hyxel::tool
