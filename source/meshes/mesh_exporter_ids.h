#pragma once
// Gadgets of the mesh exporter dialog (also the keys of its settings in a document) and its
// plug-in ID.

#include <cstdint>

namespace hyxel {

enum MeshExporterGadget : std::int32_t {
  ME_OBJECT = 10163,
  ME_FOLDER = 10164,
  ME_NAME = 10165,
  ME_DIGITS = 10166,
  ME_FIRST_FRAME = 10167,
  ME_LAST_FRAME = 10168,
  ME_FRAME_STEP = 10169,
  ME_STATUS = 10170,
  ME_EXPORT = 10171,
  ME_CANCEL = 10172,
  ME_WRITE_WEIGHTS = 10173,
  ME_WEIGHT_COUNT = 10174,
  ME_WRITE_VELOCITY = 10175,
  ME_VELOCITY_FROM_MOTION = 10176,
};

inline constexpr std::int32_t kMeshExporterId = 1026928;

}  // namespace hyxel
