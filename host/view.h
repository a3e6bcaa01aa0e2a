#pragma once
// A viewport of the reference host. It holds the view's parameters and cameras and records
// every drawing call a plug-in makes, in order, with the drawing matrix and pen colour in
// effect, so that tests can compare what was drawn and the rasteriser can paint it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host/math.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class Node;
struct NodeAnchor;

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f;
  bool operator==(const Color&) const = default;
};

enum class DrawKind : std::int32_t { kMatrix, kReset, kPen, kPoints, kCircle, kLine };

// One recorded call. Points calls index `DrawRecording::points` ([first, first + count));
// the other kinds keep their values in the call itself.
struct DrawCall {
  DrawKind kind = DrawKind::kReset;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t value = 0;     // reset mode, line flags
  std::int32_t drawing = -1;  // the kMatrix call in effect, -1 for the identity
  Matrix matrix;              // kMatrix: the drawing matrix; kCircle: the circle's matrix
  HxVector a{0, 0, 0}, b{0, 0, 0};
  Color color;  // kPen: the new pen; kCircle, kLine: the pen in effect
};

struct DrawnPoint {
  HxVector position;  // in the space of the drawing matrix in effect
  Color color;
};

struct DrawRecording {
  std::vector<DrawCall> calls;
  std::vector<DrawnPoint> points;
  void Clear();
  // The drawing matrix a call was made under.
  Matrix DrawingMatrix(const DrawCall& call) const;
};

class View {
 public:
  View();
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // View parameters (HX_VIEW_DRAW_MODE is HX_VIEW_DRAWING_NORMAL unless set).
  std::int32_t Parameter(std::int32_t id) const;
  void SetParameter(std::int32_t id, std::int32_t value) { parameters_[id] = value; }

  // The scene camera is an object of the document (null when unset or freed); the editor
  // camera belongs to the view and always exists.
  Node* sceneCamera() const;
  void SetSceneCamera(Node* camera);
  Node& editorCamera() { return *editorCamera_; }

  // Recording.
  void SetMatrix(const HxMatrix& matrix);
  void Reset(std::int32_t mode);
  void SetPen(const HxVector& color);
  void DrawPoints(const HxVector* points, std::int32_t count, const float* colors,
                  std::int32_t components);
  void DrawCircle(const HxMatrix& matrix);
  void DrawLine(const HxVector& a, const HxVector& b, std::int32_t flags);

  const DrawRecording& recording() const { return recording_; }
  void ClearRecording();
  const Matrix& matrix() const { return matrix_; }

 private:
  std::map<std::int32_t, std::int32_t> parameters_;
  std::shared_ptr<NodeAnchor> sceneCamera_;
  std::unique_ptr<Node> editorCamera_;
  DrawRecording recording_;
  Matrix matrix_;
  std::int32_t matrixCall_ = -1;
  Color pen_;
};

// The answer one object gave to a draw pass.
struct DrawAnswer {
  Node* object = nullptr;
  std::int32_t answer = HX_DRAW_SKIP;
};

}  // namespace hyxel::host
