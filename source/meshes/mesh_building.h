#pragma once
// Turns one loaded mesh frame into a new polygon object: points, triangles, a UV tag and the
// named vertex maps that carry the frame's per-vertex data. Every map and the UV tag exist
// twice: named and empty on the importer object (`op`, so the scene can refer to them by
// name), and filled on the built object.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_handle.h"
#include "plugin/host_node.h"
#include "plugin/value_source.h"

namespace hyxel {

// Where point velocities and texture coordinates come from (vector sources).
struct MeshSources {
  ValueSource velocity;
  ValueSource uv;
};

// A new polygon object for the frame (the caller owns it), named `prefix` as it is; a null
// handle without a frame or when the host cannot allocate it. Reads the scale, axis, speed
// layout and MD channel options from `op`'s parameters.
HostObject BuildMeshObject(const MeshHandle* frame, HostObject op, const MeshSources& sources,
                           const std::string& prefix);

// Makes sure `op` has a vertex map named `name`, replaces the built object's map of that name
// by a new one of `count` entries and answers its data (the generator's without a built
// object).
std::span<float> PrepareVertexMap(HostObject op, HostObject built, std::string_view name,
                                  std::int32_t count);

// The map of MD channel `kind` when the record has that channel and it is switched on (empty
// when `count` is 0); removes the maps of that name from both objects when it is switched off;
// an empty span (and no tag touched) without the channel.
std::span<float> PrepareScalarChannelMap(const MdMeshRecord& record, bool enabled,
                                         std::int32_t kind, HostObject op, HostObject built,
                                         std::int32_t count);

// The maps of a per-vertex vector named `name`: with `magnitude` one map `name` (first
// output), without it the maps "<name>X", "<name>Y", "<name>Z"; the layout not used is removed
// from both objects, and all four when `enabled` is false. With `count` 0 the maps are empty and
// the importer keeps its own.
std::array<std::span<float>, 3> PrepareVectorMaps(HostObject op, HostObject built,
                                                  const std::string& name, bool enabled,
                                                  std::int32_t count, bool magnitude);

// PrepareVectorMaps for a vector MD channel, named after it; nothing without the channel.
std::array<std::span<float>, 3> PrepareVectorChannelMaps(const MdMeshRecord& record, bool enabled,
                                                         std::int32_t kind, HostObject op,
                                                         HostObject built, std::int32_t count,
                                                         bool magnitude);

// Makes sure `op` has a UV tag named "HX_Mesh_UV" and gives the built object a new unnamed
// one of `count` polygons (replacing a named one it had); answers the built object's tag.
HostTag PrepareUvTag(HostObject op, HostObject built, std::int32_t count);

}  // namespace hyxel
