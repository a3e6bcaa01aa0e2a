#pragma once
// A viewport of the host seen from the plug-in side: its parameters, its cameras and the
// drawing calls. A handle; it owns nothing. Every call does nothing on a host without the
// drawing service.

#include <cstdint>
#include <span>

#include "plugin/host_interface.h"
#include "plugin/host_node.h"
#include "plugin/host_types.h"

namespace hyxel {

// The answers of a draw call.
enum class DrawResult : std::int32_t {
  kError = HX_DRAW_ERROR,
  kDrawn = HX_DRAW_DRAWN,
  kSkip = HX_DRAW_SKIP
};

class HostView {
 public:
  HostView() = default;
  explicit HostView(HxView* view) : view_(view) {}

  // The active view of a document (a null handle without one).
  static HostView Active(const HostDocument& document);

  HxView* handle() const { return view_; }
  explicit operator bool() const { return view_ != nullptr; }

  std::int32_t GetParameter(std::int32_t id) const;
  void SetMatrix(const HostMatrix& matrix);
  void Reset(std::int32_t mode = 0);
  // Colours are 0..1 per component.
  void SetPen(const HostVector& color);
  // Points with three float colour components each (or the pen colour when `colors` is empty).
  void DrawPoints(std::span<const HxVector> points, std::span<const float> colors = {});
  void DrawCircle(const HostMatrix& matrix);
  void DrawLine(const HostVector& a, const HostVector& b, std::int32_t flags);
  HostNode GetSceneCamera() const;
  HostNode GetEditorCamera() const;

 private:
  HxView* view_ = nullptr;
};

}  // namespace hyxel
