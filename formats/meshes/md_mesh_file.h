#pragma once
// The MD mesh frame file: a triangle mesh with any number of named per-vertex channels.
// Read only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/meshes/mesh_face.h"
#include "utilities/file_handle.h"

namespace hyxel {

inline constexpr std::uint32_t MD_MESH_MAGIC = 0xDABAFADAu;
// Value type of a channel holding three values per vertex; any other holds one.
inline constexpr std::int32_t MD_VALUE_VECTOR = 6;
inline constexpr std::int32_t MD_VALUE_SCALAR = 4;
inline constexpr std::int32_t MD_CHANNEL_KIND_COUNT = 16;

// The channel names in the order of their kinds: "position" is kind 0, "identity" 15.
std::string_view MdChannelName(std::int32_t kind);

struct MdChannel {
  std::int32_t kind = 0;  // the index of the name in the channel table when it is found there
  std::string name;
  std::string extraText;  // kept, not interpreted
  std::int32_t valueType = 0;
};

struct MdVertex {
  float position[3] = {};
  float velocity[3] = {};
  float force[3] = {};
  float normal[3] = {};
  float neighbors = 0.0f;
  float texture[3] = {};  // u, v, w
  float age = 0.0f;
  float isolation = 0.0f;
  float viscosity = 0.0f;
  float density = 0.0f;
  float pressure = 0.0f;
  float mass = 0.0f;
  float temperature = 0.0f;
  float vorticity[3] = {};
  float curvature = 0.0f;
  float identity = 0.0f;
};

struct MdMeshRecord {
  std::string path;
  FileHandle file;  // open for reading, null once closed

  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::string name;
  std::int32_t channelCount = 0;
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;
  std::vector<MdChannel> channels;
  std::vector<MdVertex> vertices;
  std::vector<MeshFace> faces;  // the faces the percentage kept
  std::int32_t indexCount = 0;  // 3 × keptFaceCount
  std::int32_t keptFaceCount = 0;

  std::string error;  // why the last read failed
};

// Opens `path` for reading. Nothing writes MD files, so opening one for writing is refused
// (it would only empty the file). Null also when the file does not open or the path is
// longer than kMaxTextLength.
std::unique_ptr<MdMeshRecord> OpenMdFile(const std::string& path, bool forWriting);

// Reads the whole file, keeping the faces that `percentage` selects (all from 100 up).
// 1 on success; 0 on a wrong magic or a truncated or inconsistent file, with the reason in
// `error` and no channels, vertices or faces kept.
int ReadMd(MdMeshRecord* record, int percentage);

// True when the file opens and its first four bytes, little-endian, are MD_MESH_MAGIC.
bool IsMdFile(const std::string& path);

void CloseMdFile(MdMeshRecord* record);
void FreeMdFile(std::unique_ptr<MdMeshRecord> record);

// Values a channel stores per vertex: 3, 1 or none.
std::int32_t MdValuesPerVertex(const MdChannel& channel);

// The scalar a channel of `kind` left in a vertex (neighbors, age, ... identity); 0 for the
// kinds that are vectors.
float MdVertexScalar(const MdVertex& vertex, std::int32_t kind);
// The vector a channel of `kind` left in a vertex: velocity, force, normal or vorticity;
// the position for any other kind.
const float* MdVertexVector(const MdVertex& vertex, std::int32_t kind);

}  // namespace hyxel
