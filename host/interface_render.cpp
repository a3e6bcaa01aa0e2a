// The render service of the interface table.

#include "host/interface_calls.h"
#include "host/interface_table.h"
#include "host/render_primitives.h"

namespace hyxel::host {

namespace {

using namespace calls;  // NOLINT: the handle casts and the guard

HxNode* MakePrimitiveCall(std::int32_t type, const HxContainer* parameters, double) {
  return Guard<HxNode*>(nullptr, [&] {
    static const Container none;
    return H(MakePrimitive(Current(), type, parameters ? *C(parameters) : none));
  });
}
const HxRenderService kRender = {sizeof(HxRenderService), 1, MakePrimitiveCall};

}  // namespace

const HxRenderService& RenderServiceTable() {
  return kRender;
}

}  // namespace hyxel::host
