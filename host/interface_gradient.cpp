// The gradient service of the interface table.

#include <memory>
#include <vector>

#include "host/gradient.h"
#include "host/interface_calls.h"
#include "host/interface_table.h"

namespace hyxel::host {

namespace {

using namespace calls;  // NOLINT: the guard

// Builds a gradient from a caller's knots, evaluates it and frees it. Prepare copies the knots, so
// the caller's array may go afterwards, and passes ownership out as an opaque handle that needs
// exactly one Release. A null or empty knot list gives no handle, which Evaluate answers with a
// zero vector.
HxGradientRender* Prepare(const HxGradientKnot* knots, std::int32_t count, const HxRenderSetup*) {
  return Guard<HxGradientRender*>(nullptr, [&]() -> HxGradientRender* {
    if (knots == nullptr || count <= 0) return nullptr;
    auto gradient = std::make_unique<Gradient>(std::vector<HxGradientKnot>(knots, knots + count));
    return reinterpret_cast<HxGradientRender*>(gradient.release());  // until Release
  });
}
HxVector Evaluate(const HxGradientRender* gradient, double position) {
  if (gradient == nullptr) return {0, 0, 0};
  return reinterpret_cast<const Gradient*>(gradient)->Evaluate(position);
}
void Release(HxGradientRender* gradient) {
  // Deleting null does nothing, so a failed Prepare needs no special case.
  delete reinterpret_cast<Gradient*>(gradient);
}

const HxGradientService kGradient = {sizeof(HxGradientService), 1, Prepare, Evaluate, Release};

}  // namespace

const HxGradientService& GradientServiceTable() {
  return kGradient;
}

}  // namespace hyxel::host
