/*
 * Wraps a viewport pointer and forwards parameter, camera and drawing calls to the host's draw
 * table. Active obtains the view from a document, and the other methods act on the stored pointer.
 * The table is not cached: each method fetches it again and tests it together with the view before
 * calling through it.
 */
#include "plugin/host_view.h"

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxDrawService* Draw() {
  const HxHostInterface* api = HostApi();
  // A draw table that ends before `editor_camera` is refused as a whole, so the methods need no
  // extent test of their own.
  return api && HX_RECORD_HOLDS(api, HxHostInterface, draw) && api->draw &&
                 HX_RECORD_HOLDS(api->draw, HxDrawService, editor_camera)
             ? api->draw
             : nullptr;
}

}  // namespace

HostView HostView::Active(const HostDocument& document) {
  const HxDrawService* draw = Draw();
  return HostView(draw && document ? draw->active_view(document.handle()) : nullptr);
}

std::int32_t HostView::GetParameter(std::int32_t id) const {
  const HxDrawService* draw = Draw();
  // 0 also stands for a missing table or view, so it cannot be told from a parameter whose value
  // is 0.
  return draw && view_ ? draw->get_parameter(view_, id) : 0;
}

void HostView::SetMatrix(const HostMatrix& matrix) {
  if (const HxDrawService* draw = Draw(); draw && view_) draw->set_matrix(view_, matrix);
}

void HostView::Reset(std::int32_t mode) {
  if (const HxDrawService* draw = Draw(); draw && view_) draw->reset(view_, mode);
}

void HostView::SetPen(const HostVector& color) {
  if (const HxDrawService* draw = Draw(); draw && view_) draw->set_pen(view_, color);
}

void HostView::DrawPoints(std::span<const HxVector> points, std::span<const float> colors) {
  const HxDrawService* draw = Draw();
  if (!draw || !view_ || points.empty()) return;
  // Three floats per point: 10 points need at least 30. With 29 no point gets its own colour, and
  // the host receives a null array and 0 components, just as for empty `colors`. Surplus floats
  // are ignored.
  const bool colored = colors.size() >= points.size() * 3;
  draw->draw_points(view_, points.data(), static_cast<std::int32_t>(points.size()),
                    colored ? colors.data() : nullptr, colored ? 3 : 0, nullptr);
}

void HostView::DrawCircle(const HostMatrix& matrix) {
  if (const HxDrawService* draw = Draw(); draw && view_) draw->draw_circle(view_, matrix);
}

void HostView::DrawLine(const HostVector& a, const HostVector& b, std::int32_t flags) {
  if (const HxDrawService* draw = Draw(); draw && view_) draw->draw_line(view_, a, b, flags);
}

HostNode HostView::GetSceneCamera() const {
  const HxDrawService* draw = Draw();
  return HostNode(draw && view_ ? draw->scene_camera(view_) : nullptr);
}

HostNode HostView::GetEditorCamera() const {
  const HxDrawService* draw = Draw();
  return HostNode(draw && view_ ? draw->editor_camera(view_) : nullptr);
}

}  // namespace hyxel
