// The drawing service of the interface table: views record every call.

#include "host/document.h"
#include "host/interface_calls.h"
#include "host/interface_table.h"
#include "host/view.h"

namespace hyxel::host {

namespace {

using namespace calls;  // NOLINT: the handle casts and the guard

// Forwards drawing calls and camera queries to a document's view. ActiveView supplies the handle
// that the other functions take. Calls that draw or change state run under GuardVoid, so an
// exception goes to the host's console and the caller gets no sign of it. A null view makes those
// calls do nothing and the queries answer 0 or null.
View* V(HxView* view) {
  return reinterpret_cast<View*>(view);
}

// The handle is the address of a view the document hands out by reference, so the caller has
// nothing to free.
HxView* ActiveView(HxDocument* document) {
  return document ? reinterpret_cast<HxView*>(&D(document)->view()) : nullptr;
}
std::int32_t GetParameter(HxView* view, std::int32_t id) {
  return view ? V(view)->Parameter(id) : 0;
}
void SetMatrix(HxView* view, HxMatrix matrix) {
  GuardVoid([&] {
    if (view) V(view)->SetMatrix(matrix);
  });
}
void Reset(HxView* view, std::int32_t mode) {
  GuardVoid([&] {
    if (view) V(view)->Reset(mode);
  });
}
void SetPen(HxView* view, HxVector color) {
  GuardVoid([&] {
    if (view) V(view)->SetPen(color);
  });
}
// The last argument is accepted to fit the table and ignored.
void DrawPoints(HxView* view, const HxVector* points, std::int32_t count, const float* colors,
                std::int32_t components, const HxVector*) {
  GuardVoid([&] {
    if (view) V(view)->DrawPoints(points, count, colors, components);
  });
}
void DrawCircle(HxView* view, HxMatrix matrix) {
  GuardVoid([&] {
    if (view) V(view)->DrawCircle(matrix);
  });
}
void DrawLine(HxView* view, HxVector a, HxVector b, std::int32_t flags) {
  GuardVoid([&] {
    if (view) V(view)->DrawLine(a, b, flags);
  });
}
// The scene camera comes as a pointer and can be null even for a valid view, whereas the editor
// camera is a reference.
HxNode* SceneCamera(HxView* view) {
  return view ? H(V(view)->sceneCamera()) : nullptr;
}
HxNode* EditorCamera(HxView* view) {
  return view ? H(&V(view)->editorCamera()) : nullptr;
}

const HxDrawService kDraw = {
    sizeof(HxDrawService),
    1,
    ActiveView,
    GetParameter,
    SetMatrix,
    Reset,
    SetPen,
    DrawPoints,
    DrawCircle,
    DrawLine,
    SceneCamera,
    EditorCamera,
};

}  // namespace

const HxDrawService& DrawServiceTable() {
  return kDraw;
}

}  // namespace hyxel::host
