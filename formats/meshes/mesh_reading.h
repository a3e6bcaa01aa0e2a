#pragma once
// Reading that the mesh formats share: counts, fixed-size records decoded a batch at a time
// from the reader's bounded buffer, and the triangle list thinned by a face percentage.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/meshes/mesh_face.h"
#include "utilities/binary_reader.h"
#include "utilities/file_probe.h"
#include "utilities/spare_arrays.h"

namespace hyxel {

// Bytes handed out per batch: well inside the reader's buffer, so it never has to grow.
inline constexpr std::size_t kMeshBatchBytes = std::size_t{256} << 10;

// Reads a count and refuses a negative one.
bool ReadMeshCount(BinaryReader& reader, std::int32_t& count, const char* what);

// Succeeds when `count` records of `recordSize` bytes fit in what is left of the file;
// check it before allocating for them.
bool RequireRecords(BinaryReader& reader, std::int32_t count, std::uint64_t recordSize,
                    const std::string& what);

// Decodes `count` records of `recordSize` bytes; `decode(bytes, index)` sees each one.
// The caller has checked with Require that the file holds them.
template <typename Decode>
bool ReadRecordBatches(BinaryReader& reader, std::size_t count, std::size_t recordSize,
                       std::string_view what, Decode&& decode) {
  if (recordSize == 0) return true;
  const std::size_t perBatch = std::max<std::size_t>(1, kMeshBatchBytes / recordSize);
  for (std::size_t start = 0; start < count; start += perBatch) {
    const std::size_t batch = std::min(perBatch, count - start);
    const std::byte* bytes = reader.Take(batch * recordSize, what);
    if (bytes == nullptr) return false;
    for (std::size_t i = 0; i < batch; ++i) decode(bytes + i * recordSize, start + i);
  }
  return true;
}

// Drops the geometry a mesh record holds, before a read and after a failed one.
// Their storage stays for the next read (and goes to the spares when the record is freed).
template <typename Record>
void ClearMeshGeometry(Record& record) {
  record.vertices.clear();
  record.faces.clear();
  record.keptFaceCount = 0;
  record.indexCount = 0;
}

// Reads `faceCount` triangles stored c, b, a and keeps the ones `percentage` selects, in
// file order, as a, b, c. Every stored index must name one of the `vertexCount` vertices,
// whether or not its face is kept; the first that does not fails the read.
bool ReadMeshFaces(BinaryReader& reader, std::int32_t faceCount, std::int32_t vertexCount,
                   int percentage, std::vector<MeshFace>& faces);

// The integer face percentage of a float load percentage, truncated toward zero; not a
// number and anything from 100 up keep every face.
int FacePercentage(float loadPercent);

}  // namespace hyxel
