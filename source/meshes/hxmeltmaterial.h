#pragma once
// The melt material: blends the other materials of an imported mesh by its weight maps. At
// render start it finds, for every rendered object, the document object it stands for, the
// materials of that object's texture tags and the weight map of each fluid ("HX_Mesh_Weight_%d",
// or "weight_%d"); each sample then adds every listed material's result scaled by its fluid's
// interpolated weight raised to 1 - MM_BLEND_BIAS.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "plugin/host_materials.h"
#include "plugin/node_data.h"

namespace hyxel {

inline constexpr std::int32_t MM_BLEND_BIAS = 1001;
inline constexpr std::size_t kMeltMaterialCount = 10;

struct MeltRecord {
  HostObject object;  // the document object the render object stands for
  std::array<HostNode, kMeltMaterialCount> materials;
  std::array<HostTag, kMeltMaterialCount> weightMaps;  // weight map d+1 belongs to material d
};

class HXMeltMaterial : public MaterialData {
 public:
  HXMeltMaterial() = default;

  bool Init(HostNode node) override;
  bool Message(HostNode node, std::int32_t type, void* data) override;
  Enabling GetDEnabling(HostNode node, std::int32_t id) override;
  std::int32_t GetRenderInfo(HostNode material) override;
  std::int32_t InitRender(HostNode material, HxMaterialRender* render) override;
  void FreeRender(HostNode material) override;
  void InitCalculation(HostNode material, HxMaterialSample& sample, std::int32_t kind) override;
  void Displace(HostNode material, HxMaterialSample& sample) override;
  void ChangeNormal(HostNode material, HxMaterialSample& sample) override;
  void CalcSurface(HostNode material, HxMaterialSample& sample) override;
  void CalcTransparency(HostNode material, HxMaterialSample& sample) override;
  void CalcAlpha(HostNode material, HxMaterialSample& sample) override;
  void CalcVolumetric(HostNode material, HxMaterialSample& sample) override;
  bool CalcFurther(HostNode material, HxMaterialSample& sample) override;

 private:
  void Blend(std::int32_t operation, HxMaterialSample& sample) const;

  float weightExponent = 0.0f;
  std::map<HxRenderObject*, std::unique_ptr<MeltRecord>> renderTable;
};

}  // namespace hyxel
