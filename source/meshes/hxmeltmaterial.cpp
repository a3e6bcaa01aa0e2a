/*
 * Renders an object as the weighted sum of the materials on its texture tags. InitRender builds
 * renderTable, one record per render object with its materials and weight maps, and the
 * calculation hooks look up the record of the object a sample belongs to. The hooks share Blend,
 * which runs one operation for each listed material and folds the results into the sample. The
 * table is valid from InitRender to FreeRender; a sample whose object has no record passes through
 * unchanged.
 */
#include "source/meshes/hxmeltmaterial.h"

#include <cstdio>
#include <vector>

#include "plugin/host_polygons.h"
#include "source/meshes/melt_blend.h"
#include "source/meshes/melt_preview.h"
#include "source/meshes/mesh_importer_ids.h"

namespace hyxel {

namespace {

constexpr std::size_t kMaxPathLevels = 8;

// For each level from `op` up to the top, the number of objects before it among its
// siblings; empty when `op` is nested deeper than the path holds.
std::vector<std::int32_t> HierarchyPath(HostObject op) {
  // Built from the bottom up: the third child of the second top-level object gives {2, 1}. An
  // empty result makes ResolvePath return a null object, so such an object gets no record.
  std::vector<std::int32_t> path;
  for (HostObject level = op; level; level = level.GetUp()) {
    if (path.size() == kMaxPathLevels) return {};
    std::int32_t before = 0;
    for (HostObject pred = level.GetPred(); pred; pred = pred.GetPred()) ++before;
    path.push_back(before);
  }
  return path;
}

// The object a path names in `document`, walked from the top level down.
HostObject ResolvePath(const HostDocument& document, const std::vector<std::int32_t>& path) {
  if (path.empty()) return HostObject();
  HostObject level = document.GetFirstObject();
  // Read from the back, since the top level was stored last. {2, 1} takes one step along the top
  // level, goes down, then takes two steps among the children. It matches by position alone, so
  // both hierarchies must have the same order.
  for (std::size_t i = path.size(); i-- > 0;) {
    for (std::int32_t k = 0; k < path[i] && level; ++k) level = level.GetNext();
    if (!level) return HostObject();
    if (i > 0) level = level.GetDown();
  }
  return level;
}

// Fluids are numbered from 1. The plain "weight_%d" name is tried only when no map has the
// kMeshWeightFormat name.
HostTag FindWeightMap(const HostObject& geometry, std::int32_t fluid) {
  char name[64];
  std::snprintf(name, sizeof name, kMeshWeightFormat, fluid);
  if (HostTag map = FindTagByName(geometry, HX_TYPE_TAG_VERTEX_MAP, name)) return map;
  std::snprintf(name, sizeof name, "weight_%d", fluid);
  return FindTagByName(geometry, HX_TYPE_TAG_VERTEX_MAP, name);
}

}  // namespace

bool HXMeltMaterial::Init(HostNode node) {
  // Only a starting value: InitRender derives the real exponent from MM_BLEND_BIAS before samples
  // are blended.
  weightExponent = 0.0f;
  node.Container().SetReal(MM_BLEND_BIAS, 0.0);
  return true;
}

bool HXMeltMaterial::Message(HostNode node, std::int32_t type, void* data) {
  switch (type) {
    case HX_MSG_PREVIEW_BUILD_SCENE:
      // A message without data counts as handled, here and in the next two cases, and the helper
      // is not called.
      return data == nullptr || BuildMeltPreviewScene(*static_cast<HxPreviewSceneMessage*>(data));
    case HX_MSG_PREVIEW_ATTACH:
      return data == nullptr ||
             AttachMeltPreview(node, *static_cast<HxPreviewAttachMessage*>(data));
    case HX_MSG_PREVIEW_RENDER:
      return data == nullptr || RenderMeltPreview(*static_cast<HxPreviewRenderMessage*>(data));
    case HX_MSG_PREVIEW_INFO:
      if (auto* info = static_cast<HxPreviewInfoMessage*>(data)) {
        info->values[0] = 1;
        info->values[1] = 1;
        info->values[2] = 1;
        info->values[3] = 32;
      }
      return true;
    default:
      return true;  // 1011141, 1011144 and the rest need nothing
  }
}

Enabling HXMeltMaterial::GetDEnabling(HostNode, std::int32_t) {
  return Enabling::kEnabled;
}

// Combines the flags of every listed material, so whatever one of them needs is asked for on
// behalf of the blend. Outside a render the table is empty and the answer is 0.
std::int32_t HXMeltMaterial::GetRenderInfo(HostNode) {
  std::int32_t flags = 0;
  for (const auto& [object, record] : renderTable) {
    for (const HostNode& material : record->materials) {
      if (material) flags |= GetMaterialRenderInfo(material);
    }
  }
  return flags;
}

std::int32_t HXMeltMaterial::InitRender(HostNode material, HxMaterialRender* handle) {
  renderTable.clear();
  weightExponent = MeltWeightExponent(material.Container().GetReal(MM_BLEND_BIAS));
  const HostDocument document = material.GetDocument();
  const HostMaterialRender render(handle);
  for (std::int32_t i = 0; i < render.GetObjectCount(); ++i) {
    const HostRenderObject renderObject = render.GetObject(i);
    // The path is that of the document object (the importer, for the mesh it built); the
    // weight maps are read from the geometry rendered, which holds the filled ones.
    const HostObject link = renderObject.GetLink();
    if (!link) continue;
    const HostObject found = ResolvePath(document, HierarchyPath(link));
    if (!found) continue;
    auto record = std::make_unique<MeltRecord>();
    record->object = found;
    std::size_t listed = 0;
    // Materials are packed in tag order, and skipped tags use up no slot. Texture tags with A, a
    // melt material and B put A in slot 0 and B in slot 1, so B is weighted by the map of fluid 2.
    // Tags past the tenth accepted material are ignored.
    for (HostTag tag = found.GetFirstTag(); tag && listed < kMeltMaterialCount;
         tag = tag.GetNext()) {
      if (tag.GetType() != HX_TYPE_TAG_TEXTURE) continue;
      const HostNode listedMaterial = tag.Container().GetLink(HX_TEXTURE_TAG_MATERIAL);
      // No melt material is blended by another: two of them would call each other forever.
      if (!listedMaterial || listedMaterial.GetType() == kMeltMaterialId) continue;
      record->materials[listed++] = listedMaterial;
    }
    const HostObject geometry = renderObject.GetGeometry();
    for (std::int32_t d = 1; d <= static_cast<std::int32_t>(kMeltMaterialCount); ++d) {
      record->weightMaps[static_cast<std::size_t>(d - 1)] = FindWeightMap(geometry, d);
    }
    // Keyed by the handle that samples carry in render_object, which is how Blend and
    // InitCalculation find the record.
    renderTable[renderObject.handle()] = std::move(record);
  }
  return 0;
}

void HXMeltMaterial::FreeRender(HostNode) {
  renderTable.clear();
}

// Prepares every listed material whatever its weight, since weights are read only later, in Blend.
void HXMeltMaterial::InitCalculation(HostNode, HxMaterialSample& sample, std::int32_t kind) {
  const auto found = renderTable.find(sample.render_object);
  if (found == renderTable.end()) return;
  for (const HostNode& material : found->second->materials) {
    if (material) InitMaterialCalculation(material, sample, kind);
  }
}

void HXMeltMaterial::Blend(std::int32_t operation, HxMaterialSample& sample) const {
  const auto found = renderTable.find(sample.render_object);
  if (found == renderTable.end()) return;
  const MeltRecord& record = *found->second;
  for (std::size_t j = 0; j < kMeltMaterialCount; ++j) {
    if (!record.materials[j]) continue;
    // Each material works on its own copy, so its raw result reaches the sample only through
    // FoldMaterialResult, scaled by w. The copy is taken afresh in each round, after the earlier
    // materials were folded in.
    HxMaterialSample copy = sample;
    CalculateMaterial(record.materials[j], operation, copy);
    HostTag map = record.weightMaps[j];
    const float w = MeltWeight(map.GetVertexMapData(), sample, weightExponent);
    FoldMaterialResult(operation, copy, w, sample);
  }
}

// This hook and the five after it differ only in the operation code, which selects both what the
// materials calculate and how the result is folded in.
void HXMeltMaterial::Displace(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_DISPLACE, sample);
}
void HXMeltMaterial::ChangeNormal(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_NORMAL, sample);
}
void HXMeltMaterial::CalcSurface(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_SURFACE, sample);
}
void HXMeltMaterial::CalcTransparency(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_TRANSPARENCY, sample);
}
void HXMeltMaterial::CalcAlpha(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_ALPHA, sample);
}
void HXMeltMaterial::CalcVolumetric(HostNode, HxMaterialSample& sample) {
  Blend(HX_CALC_VOLUMETRIC, sample);
}
bool HXMeltMaterial::CalcFurther(HostNode, HxMaterialSample&) {
  return true;
}

}  // namespace hyxel
