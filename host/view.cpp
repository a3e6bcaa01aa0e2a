/*
 * Keeps a viewport's state and appends each drawing call to one ordered recording. SetMatrix and
 * SetPen both record themselves and set the state that later shapes copy: the pen by value, the
 * matrix as an index into the recorded calls. Clearing the recording therefore has to reset that
 * index as well.
 */
#include "host/view.h"

#include "host/node.h"

namespace hyxel::host {

namespace {

Color ToColor(const HxVector& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

void DrawRecording::Clear() {
  calls.clear();
  points.clear();
}

Matrix DrawRecording::DrawingMatrix(const DrawCall& call) const {
  // Calls made before any SetMatrix carry -1 and get the default matrix; the upper check covers a
  // call that belongs to another or a cleared recording.
  if (call.drawing < 0 || static_cast<std::size_t>(call.drawing) >= calls.size()) return Matrix();
  return calls[static_cast<std::size_t>(call.drawing)].matrix;
}

View::View() : editorCamera_(std::make_unique<Node>(HX_TYPE_CAMERA)) {
  // The editor camera looks at the origin from the front, down its +Z axis.
  Matrix camera;
  camera.off = {0, 0, -1000};
  editorCamera_->SetLocalMatrix(camera);
}

View::~View() = default;

std::int32_t View::Parameter(std::int32_t id) const {
  auto it = parameters_.find(id);
  if (it != parameters_.end()) return it->second;
  return id == HX_VIEW_DRAW_MODE ? HX_VIEW_DRAWING_NORMAL : 0;
}

Node* View::sceneCamera() const {
  // The anchor is held instead of the node, so a freed camera can read as null here.
  return sceneCamera_ ? sceneCamera_->node : nullptr;
}

void View::SetSceneCamera(Node* camera) {
  sceneCamera_ = camera ? camera->anchor() : nullptr;
}

void View::SetMatrix(const HxMatrix& matrix) {
  matrix_ = matrix;
  DrawCall call;
  call.kind = DrawKind::kMatrix;
  call.matrix = matrix;
  // Taken before the push, so it is the index this call will get. After Reset, SetMatrix and
  // DrawLine, the line is call 2 and its `drawing` is 1.
  matrixCall_ = static_cast<std::int32_t>(recording_.calls.size());
  recording_.calls.push_back(call);
}

void View::Reset(std::int32_t mode) {
  // Only the pen goes back to its default, white; the drawing matrix stays in effect.
  pen_ = Color{};
  DrawCall call;
  call.kind = DrawKind::kReset;
  call.value = mode;
  recording_.calls.push_back(call);
}

void View::SetPen(const HxVector& color) {
  pen_ = ToColor(color);
  DrawCall call;
  call.kind = DrawKind::kPen;
  call.color = pen_;
  recording_.calls.push_back(call);
}

void View::DrawPoints(const HxVector* points, std::int32_t count, const float* colors,
                      std::int32_t components) {
  if (points == nullptr || count <= 0) return;
  DrawCall call;
  call.kind = DrawKind::kPoints;
  // The block starts at the current end of `points`, so this must be read before the loop appends.
  call.first = static_cast<std::int32_t>(recording_.points.size());
  call.count = count;
  call.color = pen_;
  call.drawing = matrixCall_;
  recording_.calls.push_back(call);
  const std::size_t n = static_cast<std::size_t>(count);
  // With fewer than three components per point the colours are ignored and the pen is used. With
  // four, the stride is 4 and the fourth value is skipped.
  const bool ownColors = colors != nullptr && components >= 3;
  for (std::size_t i = 0; i < n; ++i) {
    Color color = pen_;
    if (ownColors) {
      const float* c = colors + i * static_cast<std::size_t>(components);
      color = {c[0], c[1], c[2]};
    }
    recording_.points.push_back({points[i], color});
  }
}

void View::DrawCircle(const HxMatrix& matrix) {
  DrawCall call;
  call.kind = DrawKind::kCircle;
  call.matrix = matrix;
  call.color = pen_;
  call.drawing = matrixCall_;
  recording_.calls.push_back(call);
}

void View::DrawLine(const HxVector& a, const HxVector& b, std::int32_t flags) {
  DrawCall call;
  call.kind = DrawKind::kLine;
  call.a = a;
  call.b = b;
  call.color = pen_;
  call.value = flags;
  call.drawing = matrixCall_;
  recording_.calls.push_back(call);
}

void View::ClearRecording() {
  recording_.Clear();
  matrix_ = Matrix();
  // The old index would point into the emptied list, or later at an unrelated call.
  matrixCall_ = -1;
  pen_ = Color{};
}

}  // namespace hyxel::host
