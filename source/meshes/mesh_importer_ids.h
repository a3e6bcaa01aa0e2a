#pragma once
// Parameter identifiers of the mesh importer object, its plug-in ID and the names of the
// tags it writes (the mesh exporter and the melt material find them by these names).

#include <cstdint>

namespace hyxel {

enum MeshImporterParameter : std::int32_t {
  MI_FILE = 5002,
  MI_SEQUENCE_NAME = 5003,
  MI_FRAME_DIGITS = 5004,
  MI_CACHE_MODE = 5005,
  MI_CORE_FRAMES = 5006,
  MI_FIRST_FRAME = 5007,
  MI_LAST_FRAME = 5008,
  MI_FRAME_OFFSET = 5009,
  MI_SUBFRAME_FACTOR = 5010,
  MI_SCALE = 5011,
  MI_FREEZE = 5012,
  MI_REVERSE = 5013,
  MI_VELOCITY_SOURCE = 5014,
  MI_VELOCITY_CUSTOM = 5015,
  MI_UV_SOURCE = 5016,
  MI_UV_CUSTOM = 5017,
  MI_SHARED_CACHE = 5018,
  MI_LOAD_PERCENT = 5019,
  MI_SEQUENCE_TYPE = 7000,
  MI_BUILT_OBJECT = 7001,  // a link: reads empty once the host freed the object
  MI_RENDERING = 8000,
  MI_SUBFRAME_LAST = 8001,
  MI_SUBFRAME_COUNT = 8002,
  MI_LOADED_FILE = 8003,
  MI_AXIS_PREVIOUS = 8005,
  MI_AXIS = 8006,
  MI_SPEED_MAGNITUDE = 8007,
};

// The options of MD channel kind 1 to 15: a switch, and where the kind has them a magnitude
// switch and a scale (0 where it has none).
struct MdChannelOptions {
  std::int32_t enable = 0;
  std::int32_t magnitude = 0;
  std::int32_t scale = 0;
};
inline constexpr MdChannelOptions kMdChannelOptions[16] = {
    {},                  // 0 position: always read, no options
    {6001, 6100, 6101},  // velocity
    {6002, 6102, 6103},  // force
    {6003, 6104, 6105},  // normal
    {6004, 0, 6106},     // neighbors
    {6005, 6107, 6108},  // texture
    {6006, 0, 6109},     // age
    {6007, 0, 6110},     // isolation
    {6008, 0, 6111},     // viscosity
    {6009, 0, 6112},     // density
    {6010, 0, 6113},     // pressure
    {6011, 0, 6114},     // mass
    {6012, 0, 6115},     // temperature
    {6013, 6116, 6117},  // vorticity
    {6014, 0, 6118},     // curvature
    {6015, 0, 6119},     // identity
};
inline constexpr std::int32_t kFirstMdOption = 6001;
inline constexpr std::int32_t kLastMdOption = 6119;

inline constexpr std::int32_t kMeshImporterId = 1026266;
inline constexpr std::int32_t kMeltMaterialId = 1031575;

inline constexpr const char* kMeshUvName = "HX_Mesh_UV";
inline constexpr const char* kMeshSpeedName = "HX_Mesh_Speed";
inline constexpr const char* kMeshSpeedComponentNames[3] = {"HX_Mesh_SpeedX", "HX_Mesh_SpeedY",
                                                            "HX_Mesh_SpeedZ"};
// Formatted with the fluid number, 1 and up.
inline constexpr const char* kMeshWeightFormat = "HX_Mesh_Weight_%d";

}  // namespace hyxel
