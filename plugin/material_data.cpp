// The defaults of materials, and the material slots of their class record: each call reaches
// the instance's operation, guarded.

#include "plugin/host_api.h"
#include "plugin/material_slots.h"
#include "plugin/node_data.h"
#include "utilities/exception_guard.h"

namespace hyxel {

// The answer matches what the RenderInfo slot gives after an exception, so the host cannot tell
// the two apart.
std::int32_t MaterialData::GetRenderInfo(HostNode) {
  return 0;
}
std::int32_t MaterialData::InitRender(HostNode, HxMaterialRender*) {
  return 0;
}
void MaterialData::FreeRender(HostNode) {}
void MaterialData::InitCalculation(HostNode, HxMaterialSample&, std::int32_t) {}
void MaterialData::Displace(HostNode, HxMaterialSample&) {}
void MaterialData::ChangeNormal(HostNode, HxMaterialSample&) {}
void MaterialData::CalcSurface(HostNode, HxMaterialSample&) {}
void MaterialData::CalcTransparency(HostNode, HxMaterialSample&) {}
void MaterialData::CalcAlpha(HostNode, HxMaterialSample&) {}
void MaterialData::CalcVolumetric(HostNode, HxMaterialSample&) {}
bool MaterialData::CalcFurther(HostNode, HxMaterialSample&) {
  // CalculateFurther turns this into 1; a class must answer false to give the host 0.
  return true;
}

namespace {

// A material record allocates only MaterialData instances (checked once at allocation).
MaterialData* Material(void* instance) {
  // The allocator's NodeData pointer became the `void*`, so the way back goes through NodeData
  // first. The second cast then finds the MaterialData around it and keeps null as null, which the
  // slots test for.
  return static_cast<MaterialData*>(static_cast<NodeData*>(instance));
}

std::int32_t RenderInfo(void* instance, HxNode* material) {
  return Guarded<std::int32_t>(0, ReportToHostConsole, [&] {
    MaterialData* m = Material(instance);
    return m ? m->GetRenderInfo(HostNode(material)) : 0;
  });
}

std::int32_t InitRender(void* instance, HxNode* material, HxMaterialRender* render) {
  // Zero means success here, so an exception or a null instance has to answer 1, or the host would
  // take the material as ready.
  return Guarded<std::int32_t>(1, ReportToHostConsole, [&] {
    MaterialData* m = Material(instance);
    return m ? m->InitRender(HostNode(material), render) : 1;
  });
}

void FreeRender(void* instance, HxNode* material) {
  GuardedVoid(ReportToHostConsole, [&] {
    if (MaterialData* m = Material(instance)) m->FreeRender(HostNode(material));
  });
}

void InitCalculation(void* instance, HxNode* material, HxMaterialSample* sample,
                     std::int32_t kind) {
  GuardedVoid(ReportToHostConsole, [&] {
    MaterialData* m = Material(instance);
    // The operations take the sample by reference, so a null one must be dropped before it is
    // dereferenced.
    if (m && sample) m->InitCalculation(HostNode(material), *sample, kind);
  });
}

void Calculate(void* instance, HxNode* material, std::int32_t operation, HxMaterialSample* sample) {
  GuardedVoid(ReportToHostConsole, [&] {
    MaterialData* m = Material(instance);
    if (m == nullptr || sample == nullptr) return;
    const HostNode node(material);
    // One host slot serves six operations, and each call runs exactly one of them. A code that is
    // not listed leaves the sample as it was. A new operation needs its case here as well as its
    // virtual method in MaterialData.
    switch (operation) {
      case HX_CALC_DISPLACE:
        m->Displace(node, *sample);
        break;
      case HX_CALC_NORMAL:
        m->ChangeNormal(node, *sample);
        break;
      case HX_CALC_SURFACE:
        m->CalcSurface(node, *sample);
        break;
      case HX_CALC_TRANSPARENCY:
        m->CalcTransparency(node, *sample);
        break;
      case HX_CALC_ALPHA:
        m->CalcAlpha(node, *sample);
        break;
      case HX_CALC_VOLUMETRIC:
        m->CalcVolumetric(node, *sample);
        break;
      default:
        break;
    }
  });
}

HxBool CalculateFurther(void* instance, HxNode* material, HxMaterialSample* sample) {
  return Guarded<HxBool>(0, ReportToHostConsole, [&] {
    MaterialData* m = Material(instance);
    // The conditional applies to the whole `&&` chain, so a null instance, a null sample and a
    // false answer all give 0.
    return m && sample && m->CalcFurther(HostNode(material), *sample) ? 1 : 0;
  });
}

}  // namespace

// Sets only the material slots. RegisterNodePlugin chooses the matching allocator in the same
// branch, and the two must stay together because Material() converts without a check.
void FillMaterialSlots(HxNodeClass& record) {
  record.get_render_info = RenderInfo;
  record.init_material_render = InitRender;
  record.free_material_render = FreeRender;
  record.init_calculation = InitCalculation;
  record.calculate = Calculate;
  record.calculate_further = CalculateFurther;
}

}  // namespace hyxel
