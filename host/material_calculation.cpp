/*
 * Answers a render's questions about one material, either by calling functions from its plug-in's
 * class record or by reading the node's parameters. PluginClass makes that choice for the entry
 * points: a null class means there is no plug-in instance to call. Initialisation, preparation and
 * release act on plug-in materials only, while calculation and render info can fall back to the
 * parameters. Nothing is stored here between calls.
 */
#include "host/material_calculation.h"

#include "host/class_slots.h"
#include "host/container.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

// A non-null result also proves that the material and its instance are non-null, so callers can
// use both without checking again.
const HxNodeClass* PluginClass(Node* material) {
  if (material == nullptr || material->instance() == nullptr || material->plugin() == nullptr) {
    return nullptr;
  }
  return material->plugin()->nodeClass;
}

}  // namespace

void InitMaterialCalculation(Node* material, HxMaterialSample* sample, std::int32_t kind) {
  const HxNodeClass* cls = PluginClass(material);
  auto init = HX_CLASS_SLOT(cls, init_calculation);
  if (init != nullptr && sample != nullptr) {
    init(material->instance(), reinterpret_cast<HxNode*>(material), sample, kind);
  }
}

void CalculateMaterial(Node* material, std::int32_t operation, HxMaterialSample* sample) {
  if (material == nullptr || sample == nullptr) return;
  if (const HxNodeClass* cls = PluginClass(material)) {
    if (auto calculate = HX_CLASS_SLOT(cls, calculate)) {
      calculate(material->instance(), reinterpret_cast<HxNode*>(material), operation, sample);
    }
    // A plug-in material that has no calculate function leaves the sample untouched; its
    // parameters are not read instead.
    return;
  }
  if (material->type() != HX_TYPE_MATERIAL) return;
  const Container& data = material->data();
  const HxVector none{0, 0, 0};
  switch (operation) {
    case HX_CALC_SURFACE:
      // An unset parameter overwrites the sample's value with zeros, unlike displacement and
      // normal below.
      sample->color = data.GetVector(HX_MATERIAL_COLOR, none);
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      sample->reflection = data.GetVector(HX_MATERIAL_REFLECTION, none);
      break;
    case HX_CALC_TRANSPARENCY:
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      break;
    case HX_CALC_ALPHA:
      sample->alpha = data.GetReal(HX_MATERIAL_ALPHA, 1.0);
      break;
    case HX_CALC_VOLUMETRIC:
      sample->color = data.GetVector(HX_MATERIAL_COLOR, none);
      sample->transparency = data.GetVector(HX_MATERIAL_TRANSPARENCY, none);
      break;
    case HX_CALC_DISPLACE:
      // The offset adds to the position already in the sample: y = 2 with an offset of 0.5 gives
      // 2.5, and a repeated call 3.
      if (data.Has(HX_MATERIAL_DISPLACEMENT)) {
        const HxVector offset = data.GetVector(HX_MATERIAL_DISPLACEMENT, none);
        sample->position = {sample->position.x + offset.x, sample->position.y + offset.y,
                            sample->position.z + offset.z};
      }
      break;
    case HX_CALC_NORMAL:
      if (data.Has(HX_MATERIAL_NORMAL)) sample->normal = data.GetVector(HX_MATERIAL_NORMAL, none);
      break;
    default:
      break;
  }
}

std::int32_t MaterialRenderInfo(Node* material) {
  if (material == nullptr) return 0;
  if (const HxNodeClass* cls = PluginClass(material)) {
    auto info = HX_CLASS_SLOT(cls, get_render_info);
    // Without this function the answer is 0, even if the container holds HX_MATERIAL_RENDER_INFO.
    return info != nullptr ? info(material->instance(), reinterpret_cast<HxNode*>(material)) : 0;
  }
  return material->data().GetInt32(HX_MATERIAL_RENDER_INFO, 0);
}

bool PrepareMaterial(Node* material, HxMaterialRender* render) {
  const HxNodeClass* cls = PluginClass(material);
  auto init = HX_CLASS_SLOT(cls, init_material_render);
  // The plug-in signals success with 0, which becomes true here.
  return init != nullptr &&
         init(material->instance(), reinterpret_cast<HxNode*>(material), render) == 0;
}

void ReleaseMaterial(Node* material) {
  const HxNodeClass* cls = PluginClass(material);
  // Whether PrepareMaterial returned true is not recorded, so the caller must remember it.
  if (auto release = HX_CLASS_SLOT(cls, free_material_render)) {
    release(material->instance(), reinterpret_cast<HxNode*>(material));
  }
}

}  // namespace hyxel::host
