// Count checks and batched record decoding shared by the mesh readers.

#include "formats/meshes/mesh_reading.h"

#include <cstdio>

#include "utilities/select_subset.h"

namespace hyxel {

namespace {

// Checks counts and decodes the triangle list for the mesh readers. A caller reads a count, has it
// tested against the rest of the file and then takes the records in batches; the face reader
// follows the same path and thins the list as it goes. Failures are reported through the reader.
constexpr std::size_t kFaceBytes = 12;

}  // namespace

// A refused negative value has already been stored in `count`, so use it only after true.
bool ReadMeshCount(BinaryReader& reader, std::int32_t& count, const char* what) {
  if (!reader.Read(count, what)) return false;
  if (count < 0) return reader.Fail(std::string("negative ") + what + " " + std::to_string(count));
  return true;
}

bool RequireRecords(BinaryReader& reader, std::int32_t count, std::uint64_t recordSize,
                    const std::string& what) {
  std::uint64_t bytes = 0;
  // The sign is tested before the cast, which would turn -1 into a huge count. The checked
  // multiplication keeps a wrapped product from passing as a small size.
  if (count < 0 || !CheckedMultiply(static_cast<std::uint64_t>(count), recordSize, bytes)) {
    return reader.Fail(what + " do not fit in any file");
  }
  return reader.Require(bytes, what);
}

bool ReadMeshFaces(BinaryReader& reader, std::int32_t faceCount, std::int32_t vertexCount,
                   int percentage, std::vector<MeshFace>& faces) {
  faces.clear();
  const std::uint64_t facesStart = reader.offset();
  if (!RequireRecords(reader, faceCount, kFaceBytes, std::to_string(faceCount) + " faces")) {
    return false;
  }
  const SubsetSelection selection = SelectSubset(faceCount, static_cast<float>(percentage));
  const auto keptCount = static_cast<std::size_t>(selection.keptCount);
  ReserveFromSpares(faces, keptCount);

  const auto vertices = static_cast<std::uint32_t>(vertexCount);
  std::int64_t badFace = -1;
  std::int32_t badIndex = 0;
  // The range check precedes both returns, so dropped faces are checked too. Kept faces are
  // matched by stepping through selection.indices: with indices 1 and 3, face 0 is skipped and 1
  // is kept. The keptCount test also stops indices[kept] from running past the end.
  const auto decode = [&](const std::byte* bytes, std::size_t face) {
    const auto c = LoadLittleEndian<std::int32_t>(bytes);
    const auto b = LoadLittleEndian<std::int32_t>(bytes + 4);
    const auto a = LoadLittleEndian<std::int32_t>(bytes + 8);
    // As unsigned, a negative index is out of range too.
    const bool bad = (static_cast<std::uint32_t>(a) >= vertices) |
                     (static_cast<std::uint32_t>(b) >= vertices) |
                     (static_cast<std::uint32_t>(c) >= vertices);
    if (bad && badFace < 0) {
      badFace = static_cast<std::int64_t>(face);
      badIndex = static_cast<std::uint32_t>(c) >= vertices   ? c
                 : static_cast<std::uint32_t>(b) >= vertices ? b
                                                             : a;
    }
    const std::size_t kept = faces.size();
    if (kept == keptCount) return;
    if (!selection.all && selection.indices[kept] != static_cast<std::int32_t>(face)) return;
    faces.push_back(MeshFace{a, b, c});
  };
  if (!ReadRecordBatches(reader, static_cast<std::size_t>(faceCount), kFaceBytes, "faces",
                         decode)) {
    faces.clear();
    return false;
  }
  // decode cannot stop the batches, so the first bad face is remembered and reported afterwards;
  // face 2 lies 24 bytes after facesStart.
  if (badFace >= 0) {
    faces.clear();
    // Point the reported byte at the bad face.
    reader.Seek(facesStart + kFaceBytes * static_cast<std::uint64_t>(badFace), "face");
    return reader.Fail("face " + std::to_string(badFace) + " refers to vertex " +
                       std::to_string(badIndex) + ", but the mesh has " +
                       std::to_string(vertexCount) + " vertices");
  }
  return true;
}

// Comparisons with not a number are false, so the negated first test sends it to 100. The cast
// sees only values between 0 and 100: 99.9 gives 99, 0.5 gives 0.
int FacePercentage(float loadPercent) {
  if (!(loadPercent < 100.0f)) return 100;
  if (!(loadPercent > 0.0f)) return 0;
  return static_cast<int>(loadPercent);
}

}  // namespace hyxel
