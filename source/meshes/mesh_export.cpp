/*
 * Writes one frame of a polygon object to a mesh file. WriteMeshFrame creates the record, sets its
 * header and chunk codes, fills positions, then weights and velocities if asked for, then faces
 * with their textures, and finally has the record written. The vertices are sized from the
 * object's points before anything else, because the later steps index into them. Success is an
 * empty string, failure an error text.
 */
#include "source/meshes/mesh_export.h"

#include <cstdio>
#include <span>
#include <string_view>

#include "formats/meshes/mesh_bin_file.h"
#include "plugin/host_polygons.h"
#include "source/meshes/mesh_importer_ids.h"

namespace hyxel {

namespace {

constexpr double kToFile = 0.01;  // host units to simulator units
constexpr std::string_view kWeightPrefix = "HX_Mesh_Weight";

bool InRange(std::int32_t index, std::int32_t count) {
  return index >= 0 && index < count;
}

// A polygon whose corners all name points of the object; others are left out.
bool IsValid(const HxPolygon& p, std::int32_t pointCount) {
  // Corner d is tested only when it differs from c; in a triangle it repeats c, which has been
  // tested already.
  return InRange(p.a, pointCount) && InRange(p.b, pointCount) && InRange(p.c, pointCount) &&
         (p.c == p.d || InRange(p.d, pointCount));
}

std::span<float> VertexMap(const HostNode& object, const char* name) {
  HostTag tag = FindTagByName(object, HX_TYPE_TAG_VERTEX_MAP, name);
  return tag ? tag.GetVertexMapData() : std::span<float>();
}

// A missing or short map reads as 0, so an object without some of the maps can still be written.
float Entry(std::span<const float> map, std::size_t i) {
  return i < map.size() ? map[i] : 0.0f;
}

void SetTexture(MeshBinVertex& vertex, const HostVector& corner) {
  vertex.texture[0] = static_cast<float>(corner.x);
  vertex.texture[1] = static_cast<float>(1.0 - corner.y);
  vertex.texture[2] = static_cast<float>(corner.z);
}

void FillWeights(MeshBinRecord& record, const HostNode& object, std::int32_t n) {
  const auto count = static_cast<std::size_t>(n);
  // Sized before the early return, so that a count of 1 still gets its one entry per vertex, which
  // stays 0.
  record.weights.assign(record.vertices.size() * count, 0.0f);
  if (n <= 1) return;
  std::vector<std::span<float>> maps;
  char name[64];
  for (std::int32_t d = 1; d < n; ++d) {  // the N-th weight is implied by the others
    std::snprintf(name, sizeof name, kMeshWeightFormat, d);
    maps.push_back(VertexMap(object, name));
  }
  for (std::size_t i = 0; i < record.vertices.size(); ++i) {
    float sum = 0.0f;
    for (std::size_t d = 0; d + 1 < count; ++d) {
      const float w = Entry(maps[d], i);
      record.weights[i * count + d] = w;
      sum += w;
    }
    // The weights of a vertex add up to 1: with n = 3 and maps giving 0.5 and 0.25, the last slot
    // gets 0.25.
    record.weights[i * count + count - 1] = 1.0f - sum;
  }
}

void FillVelocities(MeshBinRecord& record, const HostNode& object,
                    const MeshFrameOptions& options) {
  // Known next positions take precedence over the speed maps. At 25 fps dt is 0.04, so a move from
  // 1.0 to 1.1 gives a velocity of 2.5 units per second.
  if (options.nextPositions != nullptr) {
    const float dt = 1.0f / static_cast<float>(options.fps);
    const std::vector<FilePosition>& next = *options.nextPositions;
    // Points are paired by index, so both frames need the same point order; vertices past the end
    // of the next frame get no velocity written.
    for (std::size_t i = 0; i < record.vertices.size() && i < next.size(); ++i) {
      MeshBinVertex& v = record.vertices[i];
      for (std::size_t c = 0; c < 3; ++c) v.velocity[c] = (next[i][c] - v.position[c]) / dt;
    }
    return;
  }
  std::span<float> maps[3];
  for (std::size_t c = 0; c < 3; ++c) maps[c] = VertexMap(object, kMeshSpeedComponentNames[c]);
  for (std::size_t i = 0; i < record.vertices.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) record.vertices[i].velocity[c] = Entry(maps[c], i);
  }
}

}  // namespace

std::vector<FilePosition> FilePositions(HostNode object) {
  std::vector<FilePosition> positions;
  const std::span<HostVector> points = object.GetPoints();
  positions.reserve(points.size());
  for (const HostVector& p : points) {
    positions.push_back({static_cast<float>(p.x * kToFile), static_cast<float>(p.y * kToFile),
                         static_cast<float>(p.z * kToFile)});
  }
  return positions;
}

std::int32_t CountWeightMaps(const HostNode& object) {
  std::int32_t count = 0;
  for (HostTag tag = object.GetFirstTag(); tag; tag = tag.GetNext()) {
    // Goes by the prefix alone, so a map counts whatever follows it in the name, whereas
    // FillWeights looks for the exact numbered names.
    if (tag.GetType() == HX_TYPE_TAG_VERTEX_MAP && tag.GetName().starts_with(kWeightPrefix)) {
      ++count;
    }
  }
  return count;
}

std::string WriteMeshFrame(HostNode object, const MeshFrameOptions& options,
                           const std::string& path) {
  std::string error;
  std::unique_ptr<MeshBinRecord> record = CreateMeshBinFile(path, error);
  if (!record) return error;
  record->magic = MESH_BIN_MAGIC;
  record->version = MESH_BIN_VERSION;
  record->headerMarker = MESH_BIN_HEADER_MARKER;
  // A code of 0 stands for a chunk that is switched off. The weight code also governs the UV data:
  // without it no texture is collected below.
  record->weightChunkCode = options.writeWeights ? MESH_CHUNK_WEIGHTS_TEXTURE : 0;
  record->velocityChunkCode = options.writeVelocity ? MESH_CHUNK_VELOCITY : 0;
  record->weightCount = options.weightCount;

  const std::vector<FilePosition> positions = FilePositions(object);
  const auto pointCount = static_cast<std::int32_t>(positions.size());
  record->vertexCount = pointCount;
  record->vertices.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) record->vertices[i].position[c] = positions[i][c];
  }
  if (options.writeWeights) FillWeights(*record, object, options.weightCount);
  if (options.writeVelocity) FillVelocities(*record, object, options);

  // Triangles (a, b, c) and, for a quadrangle, (a, c, d); the texture of each corner goes to
  // its vertex (the last corner written for a vertex wins). Polygons past the end of a short
  // UV tag leave their vertices' textures as they are.
  HostTag uvTag = options.writeWeights ? object.GetTag(HX_TYPE_TAG_UVW) : HostTag();
  const std::span<HostVector> uvw = uvTag ? uvTag.GetUvwData() : std::span<HostVector>();
  const std::span<HxPolygon> polygons = object.GetPolygons();
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const HxPolygon& p = polygons[i];
    // The UV position is taken from i and not from the number of faces written, so skipping a
    // polygon does not shift the corners of those after it.
    if (!IsValid(p, pointCount)) continue;
    const bool quad = p.c != p.d;
    // A quadrangle (0, 1, 2, 3) becomes (0, 1, 2) and (0, 2, 3); a triangle repeats its third
    // point as the fourth.
    record->faces.push_back({p.a, p.b, p.c});
    if (quad) record->faces.push_back({p.a, p.c, p.d});
    // Polygon 2 uses entries 8 to 11 and needs a size of at least 12. The faces are already stored
    // by now, so only the texture is skipped.
    if ((i + 1) * 4 > uvw.size()) continue;
    const HostVector* corner = &uvw[i * 4];
    auto& v = record->vertices;
    SetTexture(v[static_cast<std::size_t>(p.a)], corner[0]);
    SetTexture(v[static_cast<std::size_t>(p.b)], corner[1]);
    SetTexture(v[static_cast<std::size_t>(p.c)], corner[2]);
    if (quad) {
      SetTexture(v[static_cast<std::size_t>(p.a)], corner[0]);
      SetTexture(v[static_cast<std::size_t>(p.c)], corner[2]);
      SetTexture(v[static_cast<std::size_t>(p.d)], corner[3]);
    }
  }
  // Taken after the loop, since a quadrangle adds two faces and a skipped polygon none.
  record->faceCount = static_cast<std::int32_t>(record->faces.size());

  if (WriteMeshBin(record.get()) == 1) return {};
  // An empty text would read as success to the caller, so a failure without a message gets a
  // general one.
  return record->error.empty() ? std::string("write failed") : record->error;
}

}  // namespace hyxel
