/*
 * Builds a polygon object from one loaded frame record. BuildMeshObject checks the record's counts
 * against its arrays, allocates and sizes the object and hands it to the BuildFrame overload for
 * the record's type, which sets the points, then the vertex maps, then the UV tag and triangles.
 * The Prepare functions look after the tags on both the importer and the built object and answer
 * the data to fill, which may be empty, so the map loops stop at the size they were given. The
 * count check has to come first, because the point and triangle loops index the record without
 * checks of their own.
 */
#include "source/meshes/mesh_building.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>
#include <vector>

#include "plugin/host_polygons.h"
#include "source/meshes/mesh_importer_ids.h"
#include "utilities/stream_store.h"

namespace hyxel {

namespace {

// Answers an empty handle for an object without tags. Since new tags are placed after this one,
// tags end up in the order they are made.
HostTag LastTag(const HostObject& op) {
  HostTag last;
  for (HostTag tag = op.GetFirstTag(); tag; tag = tag.GetNext()) last = tag;
  return last;
}

// A new tag of `type` named `name` (unnamed when empty) with `count` elements, after the
// object's other tags.
HostTag MakeDataTag(HostObject op, std::int32_t type, std::string_view name, std::int32_t count) {
  HostTag tag = op.MakeTag(type, LastTag(op));
  if (!tag) return tag;
  if (!name.empty()) tag.SetName(std::string(name));
  tag.ResizeTagData(count);
  return tag;
}

// Answers the first channel of that kind, or null when the record has none; the pointer is into
// `record` and lives no longer than it.
const MdChannel* FindMdChannel(const MdMeshRecord& record, std::int32_t kind) {
  for (const MdChannel& channel : record.channels) {
    if (channel.kind == kind) return &channel;
  }
  return nullptr;
}

// The length of a vector of floats: the sum of squares rounded to a float before the root.
float Length(double x, double y, double z) {
  return std::sqrt(static_cast<float>(x * x + y * y + z * z));
}

// Fills the maps of a per-vertex vector for `count` vertices: the first with the vector's
// length when `magnitude`, else one per component, each value times `scale`. Only maps that
// exist are written, and no further than they reach.
void FillVectorMaps(const std::array<std::span<float>, 3>& maps, bool magnitude, float scale,
                    std::size_t count, auto&& vectorOf) {
  // A channel that is missing or switched off arrives here with three empty spans; leaving early
  // saves fetching a vector for each vertex.
  if (maps[0].empty() && maps[1].empty() && maps[2].empty()) return;
  for (std::size_t i = 0; i < count; ++i) {
    const HostVector v = vectorOf(i);
    if (magnitude) {
      // The scale is applied after the root and so keeps its sign: (3, 4, 0) with scale -2 gives
      // -10.
      if (i < maps[0].size()) maps[0][i] = Length(v.x, v.y, v.z) * scale;
      continue;
    }
    const double values[3] = {v.x, v.y, v.z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (i < maps[axis].size()) maps[axis][i] = static_cast<float>(values[axis]) * scale;
    }
  }
}

// `scale` already holds the user's scale times 100. `axis` is subtracted after scaling, so it is
// in scene units, not in the file's.
struct BuildSettings {
  double scale = 100.0;
  HostVector axis;
};

// Needs at least `count` points in the span and `count` positions behind `positionOf`; neither is
// checked here. With scale 100 and axis.x 10, a stored x of 0.5 becomes 0.5 * 100 - 10 = 40.
void SetPoints(std::span<HostVector> points, std::int32_t count, const BuildSettings& settings,
               auto&& positionOf) {
  for (std::int32_t i = 0; i < count; ++i) {
    const float* p = positionOf(i);
    StreamStore(
        &points[static_cast<std::size_t>(i)],
        HostVector{p[0] * settings.scale - settings.axis.x, p[1] * settings.scale - settings.axis.y,
                   p[2] * settings.scale - settings.axis.z});
  }
  StreamStoresDone();
}

// Polygon f = (a, b, c, c) for every kept face f, and, when the UV tag holds four corners
// per face, the four corners `cornersOf` (face) answers.
void SetTriangles(std::span<HxPolygon> polygons, const std::vector<MeshFace>& faces,
                  std::int32_t count, HostTag uv, auto&& cornersOf) {
  const std::span<HostVector> corners = uv.GetUvwData();
  // A missing or too short UV tag does not stop the build: the polygons are still set and just the
  // corners are skipped.
  const bool withUv = uv && corners.size() >= static_cast<std::size_t>(count) * 4;
  for (std::size_t f = 0; f < static_cast<std::size_t>(count); ++f) {
    const MeshFace& face = faces[f];
    StreamStore(&polygons[f], HxPolygon{face.a, face.b, face.c, face.c});
    if (!withUv) continue;
    // Computed whole before they are stored: no corner is read back from the tag.
    const std::array<HostVector, 4> uvw = cornersOf(face);
    // Corners lie face after face, four each, so face 2 fills entries 8 to 11.
    for (std::size_t k = 0; k < 4; ++k) StreamStore(&corners[f * 4 + k], uvw[k]);
  }
  StreamStoresDone();
}

void BuildFrame(const MeshBinRecord& record, HostObject op, HostObject built,
                const MeshSources& sources, const BuildSettings& settings) {
  const std::int32_t vertexCount = record.vertexCount;
  const std::int32_t faceCount = record.keptFaceCount;
  const HostContainer bc = op.Container();
  SetPoints(built.GetPoints(), vertexCount, settings,
            [&](std::int32_t i) { return record.vertices[static_cast<std::size_t>(i)].position; });

  // Without the velocity chunk no speed map is touched, so those the importer already has stay on
  // it. The factor 1.0 below means velocities do not follow the scale applied to the points.
  if (record.velocityChunkCode == MESH_CHUNK_VELOCITY) {
    const bool magnitude = bc.GetBool(MI_SPEED_MAGNITUDE);
    FillVectorMaps(PrepareVectorMaps(op, built, kMeshSpeedName, true, vertexCount, magnitude),
                   magnitude, 1.0f, record.vertices.size(), [&](std::size_t i) {
                     return SelectVector(sources.velocity, record.vertices[i].velocity);
                   });
  }

  HostTag uv;
  // Otherwise `uv` stays an empty handle, which SetTriangles takes as a build without corners.
  if (record.weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE) uv = PrepareUvTag(op, built, faceCount);

  // A single weight makes no map. The names count from 1 while `maps` counts from 0, so maps[0]
  // carries the name numbered 1.
  if (record.weightCount > 1 && vertexCount != 0) {
    const auto n = static_cast<std::size_t>(record.weightCount);
    std::vector<std::span<float>> maps;
    char name[64];
    for (std::int32_t d = 1; d <= record.weightCount; ++d) {
      std::snprintf(name, sizeof name, kMeshWeightFormat, d);
      maps.push_back(PrepareVertexMap(op, built, name, vertexCount));
    }
    // The weights lie vertex after vertex, n each: one pass over them fills every map.
    const bool complete = record.weights.size() >= n * static_cast<std::size_t>(vertexCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(vertexCount); ++i) {
      for (std::size_t d = 0; d < n; ++d) {
        if (i < maps[d].size()) maps[d][i] = complete ? record.weights[i * n + d] : 0.0f;
      }
    }
  }

  // Triangles and their UV corners in one pass over the faces.
  SetTriangles(built.GetPolygons(), record.faces, faceCount, uv, [&](const MeshFace& face) {
    const auto corner = [&](std::int32_t vertex) {
      const HostVector t =
          SelectVector(sources.uv, record.vertices[static_cast<std::size_t>(vertex)].texture);
      // The second coordinate is flipped: a stored 0.25 becomes 0.75. The flip comes after the
      // source selection, so it applies to whatever component was selected as y.
      return HostVector{t.x, 1.0 - t.y, t.z};
    };
    // The polygon repeats its third point as the fourth, so this corner is computed once and used
    // for both.
    const HostVector c = corner(face.c);
    return std::array<HostVector, 4>{corner(face.a), corner(face.b), c, c};
  });
}

void BuildFrame(const MdMeshRecord& record, HostObject op, HostObject built,
                const MeshSources& sources, const BuildSettings& settings) {
  const std::int32_t vertexCount = record.vertexCount;
  const std::int32_t faceCount = record.keptFaceCount;
  const HostContainer bc = op.Container();
  SetPoints(built.GetPoints(), vertexCount, settings,
            [&](std::int32_t i) { return record.vertices[static_cast<std::size_t>(i)].position; });

  // New tags go after the existing ones, so this list sets the order of the maps on the built
  // object. Kind 5 is absent because it becomes the UV tag further down.
  static constexpr std::int32_t kOrder[] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 4, 3, 2, 1};
  for (const std::int32_t kind : kOrder) {
    const MdChannelOptions& options = kMdChannelOptions[kind];
    const bool enabled = bc.GetBool(options.enable, true);
    const float scale = static_cast<float>(bc.GetReal(options.scale, 1.0));
    const bool vector = kind == 1 || kind == 2 || kind == 3 || kind == 13;
    if (!vector) {
      // Called even when the channel is switched off, because that call also removes the old maps;
      // the empty span it then answers ends the loop at once.
      std::span<float> map = PrepareScalarChannelMap(record, enabled, kind, op, built, vertexCount);
      for (std::size_t i = 0; i < map.size() && i < record.vertices.size(); ++i) {
        const float value = MdVertexScalar(record.vertices[i], kind);
        // Kind 15 is written as stored; the scale option has no effect on it.
        map[i] = kind == 15 ? value : value * scale;
      }
      continue;
    }
    const bool magnitude = bc.GetBool(options.magnitude, true);
    // The maps are prepared as an argument, before the fill begins, so tags of a switched-off
    // channel or of the unused layout are removed even if nothing is written afterwards.
    FillVectorMaps(
        PrepareVectorChannelMaps(record, enabled, kind, op, built, vertexCount, magnitude),
        magnitude, scale, record.vertices.size(), [&](std::size_t i) {
          const float* value = MdVertexVector(record.vertices[i], kind);
          return HostVector{value[0], value[1], value[2]};
        });
  }

  HostTag uv;
  if (FindMdChannel(record, 5) != nullptr) uv = PrepareUvTag(op, built, faceCount);
  SetTriangles(built.GetPolygons(), record.faces, faceCount, uv, [&](const MeshFace& face) {
    const auto corner = [&](std::int32_t vertex) {
      return SelectVector(sources.uv, record.vertices[static_cast<std::size_t>(vertex)].texture);
    };
    // Unlike the other overload, the texture coordinates are taken without a flip, and the fourth
    // corner is a default vector instead of a repeat of c.
    return std::array<HostVector, 4>{corner(face.a), corner(face.b), corner(face.c), HostVector{}};
  });
}

}  // namespace

std::span<float> PrepareVertexMap(HostObject op, HostObject built, std::string_view name,
                                  std::int32_t count) {
  HostTag own = FindTagByName(op, HX_TYPE_TAG_VERTEX_MAP, name);
  // Made just once: a map the importer already has is neither replaced nor resized, so references
  // to it survive a change of vertex count.
  if (!own && op) own = MakeDataTag(op, HX_TYPE_TAG_VERTEX_MAP, name, count);
  // This span has the length the importer's map was made with, which may differ from `count`;
  // callers must go by the span's size.
  if (!built) return own.GetVertexMapData();
  // Removed before the new one is made, so that one map of this name remains and its length fits
  // this frame.
  RemoveTagByName(built, HX_TYPE_TAG_VERTEX_MAP, name);
  return MakeDataTag(built, HX_TYPE_TAG_VERTEX_MAP, name, count).GetVertexMapData();
}

std::span<float> PrepareScalarChannelMap(const MdMeshRecord& record, bool enabled,
                                         std::int32_t kind, HostObject op, HostObject built,
                                         std::int32_t count) {
  const MdChannel* channel = FindMdChannel(record, kind);
  if (channel == nullptr) return {};
  if (enabled) return PrepareVertexMap(op, built, channel->name, count);
  // Both objects are cleared, since a map left on the importer would still offer a channel that is
  // switched off.
  RemoveTagByName(op, HX_TYPE_TAG_VERTEX_MAP, channel->name);
  RemoveTagByName(built, HX_TYPE_TAG_VERTEX_MAP, channel->name);
  return {};
}

std::array<std::span<float>, 3> PrepareVectorMaps(HostObject op, HostObject built,
                                                  const std::string& name, bool enabled,
                                                  std::int32_t count, bool magnitude) {
  std::array<std::span<float>, 3> maps;
  const std::string components[3] = {name + "X", name + "Y", name + "Z"};
  const auto remove = [&](const std::string& map) {
    RemoveTagByName(op, HX_TYPE_TAG_VERTEX_MAP, map);
    RemoveTagByName(built, HX_TYPE_TAG_VERTEX_MAP, map);
  };
  // A frame without vertices still prepares its (empty) maps: the importer's named maps, which
  // the scene may refer to, stay on it across frames.
  if (!enabled) {
    remove(name);
    for (const std::string& component : components) remove(component);
    return maps;
  }
  if (magnitude) {
    // Changing the layout must not leave the other one behind: for the name "v", magnitude removes
    // "vX", "vY" and "vZ" and prepares "v"; the other branch does the reverse.
    for (const std::string& component : components) remove(component);
    maps[0] = PrepareVertexMap(op, built, name, count);
  } else {
    remove(name);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // The index matches the component FillVectorMaps writes: maps[1] is the "Y" map and receives
      // y.
      maps[axis] = PrepareVertexMap(op, built, components[axis], count);
    }
  }
  return maps;
}

std::array<std::span<float>, 3> PrepareVectorChannelMaps(const MdMeshRecord& record, bool enabled,
                                                         std::int32_t kind, HostObject op,
                                                         HostObject built, std::int32_t count,
                                                         bool magnitude) {
  const MdChannel* channel = FindMdChannel(record, kind);
  if (channel == nullptr) return {};
  return PrepareVectorMaps(op, built, channel->name, enabled, count, magnitude);
}

HostTag PrepareUvTag(HostObject op, HostObject built, std::int32_t count) {
  // As with the vertex maps, the importer's tag is made if absent and otherwise left alone,
  // whatever its polygon count.
  if (op && !FindTagByName(op, HX_TYPE_TAG_UVW, kMeshUvName)) {
    MakeDataTag(op, HX_TYPE_TAG_UVW, kMeshUvName, count);
  }
  if (!built) return HostTag();
  RemoveTagByName(built, HX_TYPE_TAG_UVW, kMeshUvName);
  return MakeDataTag(built, HX_TYPE_TAG_UVW, {}, count);
}

HostObject BuildMeshObject(const MeshHandle* frame, HostObject op, const MeshSources& sources,
                           const std::string& prefix) {
  if (frame == nullptr) return HostObject();
  const MeshRecord record = frame->Record();
  const std::int32_t vertexCount = MeshVertexCount(frame);
  const std::int32_t faceCount = MeshKeptFaceCount(frame);
  const std::size_t vertices = std::visit([](const auto* r) { return r->vertices.size(); }, record);
  const std::size_t faces = std::visit([](const auto* r) { return r->faces.size(); }, record);
  // The vertex count must match exactly, but there may be more faces than are kept: 10 stored with
  // 8 kept passes and the last 2 are ignored, while 11 kept would read past the end and is
  // refused.
  if (vertexCount < 0 || faceCount < 0 || vertices != static_cast<std::size_t>(vertexCount) ||
      faces < static_cast<std::size_t>(faceCount)) {
    return HostObject();  // a record the reader did not fill consistently
  }
  HostObject built = HostObject::Alloc(HX_TYPE_POLYGON);
  if (!built) return built;
  if (!built.Resize(vertexCount, faceCount)) {
    // Nobody else holds the object yet, so it has to be freed here or it would leak.
    built.Free();
    return built;
  }
  built.SetName(prefix);
  const HostContainer bc = op.Container();
  // The factor 100 makes a scale of 1 turn one file unit into 100 scene units; a scale of 0.5
  // gives 50.
  const BuildSettings settings{bc.GetReal(MI_SCALE, 1.0) * 100.0, bc.GetVector(MI_AXIS)};
  // The pointer's type in the variant picks the BuildFrame overload, so another record type would
  // need an overload of its own to compile.
  std::visit([&](const auto* r) { BuildFrame(*r, op, built, sources, settings); }, record);
  // Sent last, once points, polygons and tags are in place, so the host is told about the finished
  // geometry.
  built.SendMessage(HX_MSG_UPDATE);
  return built;
}

}  // namespace hyxel
