// The SD fields and sizes that each file version holds.

#include "formats/sd/sd_version.h"

namespace hyxel {

void SetSDObjectSizes(SDObjectHeader& header, float version) {
  const auto name = static_cast<std::int64_t>(header.name.size());
  const auto texture = static_cast<std::int64_t>(header.texturePath.size());
  const std::int64_t vertices = std::int64_t{12} * header.vertexCount;
  // vertexAnimated, colour, nameLength, vertexCount, triangleCount; textureLength from 3.0.
  header.headerSize = HasSDField(version, kSDTextureVersion) ? 29 + name + texture : 25 + name;
  header.geometrySize = SDFaceSize(version) * header.triangleCount + vertices;
  // The matrix and four vectors; the double vectors from 4.0; the name from 5.0.
  std::int64_t record = 96;
  if (HasSDField(version, kSDDoubleVectorVersion)) record += 72;
  if (HasSDField(version, kSDFrameNameVersion)) record += 4 + name;
  header.frameRecordSize = record + (IsVertexAnimated(header) ? vertices : 0);
}

}  // namespace hyxel
