// The material service of the interface table: a render's objects and material calculations.

#include "host/interface_table.h"
#include "host/material_calculation.h"
#include "host/render.h"

namespace hyxel::host {

namespace {

// The handle types of the interface stand for the host's own objects, so these casts change the
// pointer type only. They check nothing and pass null through, which is why the callers below test
// for null before they follow the result.
MaterialRender* R(HxMaterialRender* render) {
  return reinterpret_cast<MaterialRender*>(render);
}
RenderObject* O(HxRenderObject* object) {
  return reinterpret_cast<RenderObject*>(object);
}
Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}

HxDocument* RenderDocument(HxMaterialRender* render) {
  return render ? reinterpret_cast<HxDocument*>(R(render)->document) : nullptr;
}
std::int32_t RenderObjectCount(HxMaterialRender* render) {
  return render ? static_cast<std::int32_t>(R(render)->objects.size()) : 0;
}
// The handle is the address of an element in the render's own object list, so the caller must not
// free it or use it after the render is gone. With 3 objects, indices 0 to 2 are valid; -1 and 3
// give null.
HxRenderObject* RenderObjectAt(HxMaterialRender* render, std::int32_t index) {
  if (render == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= R(render)->objects.size()) {
    return nullptr;
  }
  return reinterpret_cast<HxRenderObject*>(&R(render)->objects[static_cast<std::size_t>(index)]);
}
HxNode* RenderObjectLink(HxRenderObject* object) {
  return object ? reinterpret_cast<HxNode*>(O(object)->link) : nullptr;
}
HxNode* RenderObjectGeometry(HxRenderObject* object) {
  return object ? reinterpret_cast<HxNode*>(O(object)->geometry) : nullptr;
}
void InitCalculationCall(HxNode* material, HxMaterialSample* sample, std::int32_t kind) {
  try {
    // An exception must not unwind into the plug-in through the C interface, so it ends here, and
    // the void result carries no sign of it.
    InitMaterialCalculation(N(material), sample, kind);
  } catch (...) {
  }
}
void CalculateCall(HxNode* material, std::int32_t operation, HxMaterialSample* sample) {
  try {
    CalculateMaterial(N(material), operation, sample);
  } catch (...) {
  }
}
std::int32_t RenderInfoCall(HxNode* material) {
  try {
    return MaterialRenderInfo(N(material));
  } catch (...) {
    return 0;
  }
}

// The fields are filled by position, so a new entry must take the same place here as in
// HxMaterialService.
const HxMaterialService kMaterial = {
    sizeof(HxMaterialService),
    1,
    RenderDocument,
    RenderObjectCount,
    RenderObjectAt,
    RenderObjectLink,
    RenderObjectGeometry,
    InitCalculationCall,
    CalculateCall,
    RenderInfoCall,
};

}  // namespace

const HxMaterialService& MaterialServiceTable() {
  return kMaterial;
}

}  // namespace hyxel::host
