#pragma once
// The mesh BIN frame file: a triangle mesh with optional per-vertex weights, texture
// coordinates and velocities. Read with a face percentage, and written.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/meshes/mesh_face.h"
#include "utilities/atomic_file.h"
#include "utilities/file_handle.h"

namespace hyxel {

inline constexpr std::uint32_t MESH_BIN_MAGIC = 0xDADADADAu;
inline constexpr std::uint32_t MESH_BIN_VERSION = 4;
inline constexpr std::uint32_t MESH_BIN_HEADER_MARKER = 0xCCCCCCCCu;
inline constexpr std::uint32_t MESH_CHUNK_WEIGHTS_TEXTURE = 0xCCCCCC00u;
inline constexpr std::uint32_t MESH_CHUNK_VELOCITY = 0xCCCCCC11u;
inline constexpr std::uint32_t MESH_BIN_END_MARKER = 0xDEDEDEDEu;

struct MeshBinVertex {
  float position[3] = {};
  float texture[3] = {};  // u, v, w
  float velocity[3] = {};
};

struct MeshBinRecord {
  std::string path;
  FileHandle file;                     // open for reading, null once closed
  std::unique_ptr<AtomicFile> output;  // open for writing: the temporary beside `path`

  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  std::uint32_t headerMarker = 0;
  std::uint32_t weightChunkCode = 0;
  std::uint32_t velocityChunkCode = 0;
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;  // as stored in the file
  std::int32_t weightCount = 0;

  std::vector<MeshBinVertex> vertices;
  // weightCount weights per vertex, vertex after vertex; empty without the weight chunk.
  std::vector<float> weights;
  std::vector<MeshFace> faces;  // the faces the percentage kept
  std::int32_t indexCount = 0;  // 3 × keptFaceCount
  std::int32_t keptFaceCount = 0;

  std::string error;  // why the last read or write failed
};

// Opens `path` for reading, or prepares writing it (the target is replaced only when
// WriteMeshBin succeeds). Null when the file does not open or the path is longer than
// kMaxTextLength.
std::unique_ptr<MeshBinRecord> OpenMeshBinFile(const std::string& path, bool forWriting);
// Prepares writing `path` as OpenMeshBinFile(path, true) does; null with `error` set to why
// (the system's reason) when the file cannot be created.
std::unique_ptr<MeshBinRecord> CreateMeshBinFile(const std::string& path, std::string& error);

// Reads the whole file, keeping the faces that `percentage` selects (all from 100 up).
// 1 on success; 0 on a wrong magic or a truncated or inconsistent file (a count the file
// cannot hold, a face index outside the vertices), with the reason in `error` and no
// vertices, weights or faces kept.
int ReadMeshBin(MeshBinRecord* record, int percentage);

// Writes the record's vertices, its first faceCount faces and the chunks its codes
// announce, then puts the file in place. 1 on success; 0 with `error` set when the record
// is inconsistent or any write, the close or the rename fails; an existing file is then
// left as it was.
int WriteMeshBin(MeshBinRecord* record);

// Closes the OS file and keeps the data; a write that was prepared but never completed is
// abandoned, leaving the target untouched.
void CloseMeshBinFile(MeshBinRecord* record);
void FreeMeshBinFile(std::unique_ptr<MeshBinRecord> record);

// The weights of one vertex (weightCount of them, or none).
std::span<const float> MeshBinVertexWeights(const MeshBinRecord& record, std::int32_t vertex);

// True when the file opens and its first four bytes, little-endian, are MESH_BIN_MAGIC.
bool IsMeshBinFile(const std::string& path);

}  // namespace hyxel
