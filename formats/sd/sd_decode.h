#pragma once
// Decoding SD records from bytes already in memory, shared by the field-by-field readers
// and by the reader that takes a whole frame block in one piece. The callers guarantee that
// the bytes are there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/sd/sd_records.h"
#include "formats/sd/sd_version.h"
#include "utilities/binary_reader.h"

namespace hyxel::sd_decode {

// The fixed part of an object frame record after its name: the matrix and four float
// vectors, and the three double vectors from version 4 on.
inline constexpr std::size_t kFloatPartSize = 96;
inline constexpr std::size_t kDoublePartSize = 72;

// Decodes `count` little-endian floats; a plain copy where that is the native order.
inline const std::byte* DecodeFloats(const std::byte* bytes, float* values, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    // An empty list may have no memory: memcpy must not be handed its null pointer.
    if (count > 0) std::memcpy(values, bytes, count * sizeof(float));
  } else {
    for (std::size_t i = 0; i < count; ++i) values[i] = LoadLittleEndian<float>(bytes + 4 * i);
  }
  return bytes + count * sizeof(float);
}

// Stores the two doubles at `bytes` in the opposite order at `out`.
inline void SwapDoubles(const std::byte* bytes, double* out) {
#if defined(__SSE2__)
  const __m128d pair = _mm_loadu_pd(reinterpret_cast<const double*>(bytes));
  _mm_storeu_pd(out, _mm_shuffle_pd(pair, pair, 1));
#else
  std::memcpy(out, bytes + 8, 8);
  std::memcpy(out + 1, bytes, 8);
#endif
}

// Decodes the four float vectors and the three double vectors (zero without `kDoubles`)
// of an object frame record into x, y, z order. Constant flags let the loads unroll into
// plain moves straight from the file's bytes; on a little-endian machine each array in file
// order is one fixed-size copy, and each vector stored third component first a few word
// moves.
template <bool kReversed, bool kDoubles>
inline void DecodeFrameVectors(const std::byte* bytes, SDObjectFrame& frame) {
  if constexpr (!kReversed && std::endian::native == std::endian::little) {
    std::memcpy(frame.position, bytes, 12);
    std::memcpy(frame.rotation, bytes + 12, 12);
    std::memcpy(frame.scale, bytes + 24, 12);
    std::memcpy(frame.velocity, bytes + 36, 12);
    if constexpr (kDoubles) {
      std::memcpy(frame.extra, bytes + 48, sizeof(frame.extra));
    } else {
      std::memset(frame.extra, 0, sizeof(frame.extra));
    }
    return;
  }
  if constexpr (kReversed && std::endian::native == std::endian::little) {
    // Each vector stored z, y, x: its last two values swapped as one 8- or 16-byte word
    // give x, y, and its first value is z.
    for (float* vector : {frame.position, frame.rotation, frame.scale, frame.velocity}) {
      std::uint64_t yx;
      std::memcpy(&yx, bytes + 4, 8);
      const std::uint64_t xy = std::rotl(yx, 32);
      std::memcpy(vector, &xy, 8);
      std::memcpy(vector + 2, bytes, 4);
      bytes += 12;
    }
    for (double* vector : frame.extra) {
      if constexpr (kDoubles) {
        SwapDoubles(bytes + 8, vector);
        std::memcpy(vector + 2, bytes, 8);
        bytes += 24;
      } else {
        vector[0] = vector[1] = vector[2] = 0.0;
      }
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const int from = kReversed ? 2 - i : i;
    frame.position[i] = LoadLittleEndian<float>(bytes + 4 * from);
    frame.rotation[i] = LoadLittleEndian<float>(bytes + 12 + 4 * from);
    frame.scale[i] = LoadLittleEndian<float>(bytes + 24 + 4 * from);
    frame.velocity[i] = LoadLittleEndian<float>(bytes + 36 + 4 * from);
    for (int v = 0; v < 3; ++v) {
      frame.extra[v][i] = kDoubles ? LoadLittleEndian<double>(bytes + 48 + 24 * v + 8 * from) : 0.0;
    }
  }
}

// Keeps `name` in `kept`, comparing first: records are usually read again and again into
// the same place, and a short inline loop beats a library call for names this short.
inline void KeepName(std::string& kept, std::string_view name) {
  const std::size_t n = name.size();
  bool equal = kept.size() == n;
  if (equal && n >= 8) {
    // Eight bytes at a time; the last word may overlap the one before it.
    const auto word = [](const char* at) {
      std::uint64_t value;
      std::memcpy(&value, at, 8);
      return value;
    };
    for (std::size_t i = 0; equal && i + 8 < n; i += 8) {
      equal = word(kept.data() + i) == word(name.data() + i);
    }
    equal = equal && word(kept.data() + n - 8) == word(name.data() + n - 8);
  } else {
    for (std::size_t i = 0; equal && i < n; ++i) equal = kept[i] == name[i];
  }
  if (!equal) kept.assign(name);
}

// What an object frame record holds in a file, by its header.
struct FrameRecordRules {
  bool names;
  bool doubles;
  bool reversed;
};

inline FrameRecordRules RulesOf(const SDHeader& header) {
  return {HasSDField(header.version, kSDFrameNameVersion),
          HasSDField(header.version, kSDDoubleVectorVersion),
          StoresThirdComponentFirst(header.axisMode)};
}

// Decodes the part of an object frame record after its name.
inline void DecodeRecordBody(const std::byte* bytes, const FrameRecordRules& rules,
                             SDObjectFrame& frame) {
  bytes = DecodeFloats(bytes, frame.matrix, 12);
  if (rules.reversed) {
    rules.doubles ? DecodeFrameVectors<true, true>(bytes, frame)
                  : DecodeFrameVectors<true, false>(bytes, frame);
  } else {
    rules.doubles ? DecodeFrameVectors<false, true>(bytes, frame)
                  : DecodeFrameVectors<false, false>(bytes, frame);
  }
}

// axisMode 3: matrix row 1 becomes the negated row 3 and row 3 the old row 1.
inline void SwapCameraRows(SDCameraFrame& camera) {
  for (int i = 0; i < 3; ++i) {
    const float row1 = camera.matrix[i];
    camera.matrix[i] = -camera.matrix[8 + i];
    camera.matrix[8 + i] = row1;
  }
}

}  // namespace hyxel::sd_decode
