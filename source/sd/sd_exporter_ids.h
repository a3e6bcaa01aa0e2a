#pragma once
// Gadgets of the SD exporter dialog, the keys of its list rows and of its settings.

#include <cstdint>

namespace hyxel {

enum SDExporterGadget : std::int32_t {
  SDE_FILE = 10140,
  SDE_START_FRAME = 10141,
  SDE_END_FRAME = 10142,
  SDE_FRAME_STEP = 10143,
  SDE_SCALE = 10144,
  SDE_EXPORT_CAMERA = 10145,
  SDE_CAMERA = 10146,
  SDE_ADD_ALL = 10149,
  SDE_ADD_SELECTED = 10150,
  SDE_REMOVE_SELECTED = 10151,
  SDE_REMOVE_ALL = 10152,
  SDE_NEW_ROW_MODE = 10153,
  SDE_ROW_MODE = 10154,
  SDE_MODE_MATRIX = 10155,
  SDE_MODE_VERTEX = 10156,
  SDE_AVAILABLE_LIST = 10157,
  SDE_EXPORT_LIST = 10158,
  SDE_STATUS = 10159,
  SDE_EXPORT = 10160,
  SDE_CLOSE = 10161,
};

inline constexpr std::int32_t kSDExporterId = 1026264;

// Row data of both lists.
enum SDExportRowKey : std::int32_t {
  ROW_SOURCE = 1,       // pointer to the ExportSource
  ROW_NAME = 2,         // display name
  ROW_VERTEX_MODE = 3,  // export list: vertex mode
  ROW_MODE_TEXT = 4,    // export list: "vertex" or "matrix"
};

// Export-list row i is stored as its row id under 30000 + 2 i and its mode under the next key.
inline constexpr std::int32_t kExportRowKey = 30000;

}  // namespace hyxel
