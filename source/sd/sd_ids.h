#pragma once
// Plug-in IDs and parameters of the SD reader and SD animation objects. Both objects use the
// same parameter numbers: an animation object below a reader takes the reader's settings.

#include <cstdint>

namespace hyxel {

inline constexpr std::int32_t kSDImporterId = 1026263;
inline constexpr std::int32_t kSDAnimId = 1026265;
inline constexpr std::int32_t kSDReaderId = 1028472;

inline constexpr std::int32_t SDR_FILE = 6001;
inline constexpr std::int32_t SDR_FIRST_FRAME = 6002;
inline constexpr std::int32_t SDR_LAST_FRAME = 6003;
inline constexpr std::int32_t SDR_FRAME_OFFSET = 6004;
inline constexpr std::int32_t SDR_SCALE = 6005;
inline constexpr std::int32_t SDR_HOLD_LAST = 6006;
inline constexpr std::int32_t SDR_FREEZE = 6007;
inline constexpr std::int32_t SDR_REVERSE = 6008;
inline constexpr std::int32_t SDR_BUTTON_A = 6009;
inline constexpr std::int32_t SDR_BUTTON_B = 6010;
inline constexpr std::int32_t SDR_CURRENT_FRAME = 6011;

inline constexpr std::int32_t SDA_FILE = 6001;
inline constexpr std::int32_t SDA_FIRST_FRAME = 6002;
inline constexpr std::int32_t SDA_LAST_FRAME = 6003;
inline constexpr std::int32_t SDA_FRAME_OFFSET = 6004;
inline constexpr std::int32_t SDA_SCALE = 6005;
inline constexpr std::int32_t SDA_HOLD_LAST = 6006;
inline constexpr std::int32_t SDA_FREEZE = 6007;
inline constexpr std::int32_t SDA_REVERSE = 6008;
inline constexpr std::int32_t SDA_BAKE_KEYS = 6009;
inline constexpr std::int32_t SDA_REMOVE_KEYS = 6010;
inline constexpr std::int32_t SDA_CURRENT_FRAME = 6011;

// Kept in the container beside the range: the file whose range 6002/6003 were last set
// from. A reopened or copied object takes the file's range only when the file changed.
inline constexpr std::int32_t kSDRangeFileId = 6100;

// Lengths in SD files are the host's times 0.01.
inline constexpr double kSDUnitScale = 100.0;
// Sub-frame times closer than this to a whole frame are that frame.
inline constexpr double kSDFractionEpsilon = 0.00001;

}  // namespace hyxel
