#pragma once
// Gadgets of the particle exporter dialog and the keys of its settings in a document.

#include <cstdint>

namespace hyxel {

enum ParticleExporterGadget : std::int32_t {
  PE_SOURCE = 10103,
  PE_FOLDER = 10104,
  PE_NAME = 10105,
  PE_DIGITS = 10106,
  PE_FIRST_FRAME = 10107,
  PE_LAST_FRAME = 10108,
  PE_FRAME_STEP = 10109,
  PE_STATUS = 10110,
  PE_EXPORT = 10111,
  PE_CANCEL = 10112,
  PE_FLUID_NAME = 10113,
  PE_FLUID_TYPE = 10114,
  PE_FPS = 10115,
  PE_SCALE = 10116,
  PE_RADIUS = 10117,
  PE_EMITTER_POSITION_X = 10118,
  PE_EMITTER_ROTATION_X = 10121,
  PE_EMITTER_SCALE_X = 10124,
  PE_VELOCITY_FROM_MOTION = 11000,
  PE_VERSION = 11001,
  PE_VERSION_9 = 11002,
  PE_VERSION_12 = 11004,
};

inline constexpr std::int32_t kParticleExporterId = 1026262;

// Settings record r lives under the 17 keys from 20000 + 17 r, its velocity flag under
// 21000 + 100 r. 58 records keep the first block below 21000 and the flags below the SD
// exporter's keys from 30000.
inline constexpr std::int32_t kSourceSettingsKey = 20000;
inline constexpr std::int32_t kSourceSettingsKeys = 17;
inline constexpr std::int32_t kSourceFlagKey = 21000;
inline constexpr std::int32_t kSourceFlagStride = 100;
inline constexpr std::int32_t kMaxSourceSettings = 58;

}  // namespace hyxel
