#pragma once
// Which fields an SD file holds, by its version, and the byte sizes that follow from that.
// A field is present when the file's version is at least the field's threshold.

#include <cstdint>

#include "formats/sd/sd_records.h"

namespace hyxel {

inline constexpr float kSDWriteVersion = 6.0f;         // what the exporter writes
inline constexpr float kSDCameraFlagVersion = 2.0f;    // hasCamera in the header
inline constexpr float kSDTextureVersion = 3.0f;       // texture path, face texture coordinates
inline constexpr float kSDDoubleVectorVersion = 4.0f;  // the three double vectors of a frame
inline constexpr float kSDFrameNameVersion = 5.0f;     // header offsets, names in object frames
inline constexpr float kSDCameraUpVersion = 6.0f;      // camera header up, camera frame roll
// The random-access readers compute offsets with the record sizes of this version.
inline constexpr float kSDRandomAccessVersion = 6.0f;

inline bool HasSDField(float version, float threshold) {
  return version >= threshold;
}

// axisMode 1 and 6 store the vectors of object frame records third component first.
inline bool StoresThirdComponentFirst(std::int32_t axisMode) {
  return axisMode == 1 || axisMode == 6;
}

// axisMode 3 swaps camera matrix rows 1 and 3 (with negation) when the record is read.
inline bool SwapsCameraRows(std::int32_t axisMode) {
  return axisMode == 3;
}

inline std::int64_t SDHeaderSize(float version) {
  if (HasSDField(version, kSDFrameNameVersion)) return 83;
  return HasSDField(version, kSDCameraFlagVersion) ? 75 : 74;
}

inline std::int64_t SDFaceSize(float version) {
  return HasSDField(version, kSDTextureVersion) ? 64 : 28;
}

inline std::int64_t SDCameraHeaderSize(float version) {
  return HasSDField(version, kSDCameraUpVersion) ? 24 : 12;
}

inline std::int64_t SDCameraFrameSize(float version) {
  return HasSDField(version, kSDCameraUpVersion) ? 104 : 100;
}

// Computes headerSize, geometrySize and frameRecordSize of an object header from its
// fields, in the record sizes of `version` (at version 6: nameLength + 29 + textureLength,
// 64 T + 12 V, and nameLength + 172 plus 12 V when vertex-animated).
void SetSDObjectSizes(SDObjectHeader& header, float version);

}  // namespace hyxel
