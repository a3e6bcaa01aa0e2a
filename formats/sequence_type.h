#pragma once
// The kinds of frame file a sequence holds; the code selects the extension and the reader.

#include <cstdint>

namespace hyxel {

enum SequenceType : std::int32_t {
  SEQ_PARTICLE_BIN = 0,
  SEQ_PARTICLE_PXY = 1,
  SEQ_MESH_BIN = 2,
  SEQ_MESH_LWO = 3,  // no reader: such frames are always empty
  SEQ_MESH_MD = 4,
  SEQ_PARTICLE_HXC = 5,
};

}  // namespace hyxel
