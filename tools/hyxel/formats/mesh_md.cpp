// The MD mesh format for `hyxel info`, `dump` and `check`.

#include <set>

#include "formats/meshes/md_mesh_file.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/mesh_view.h"
#include "tools/hyxel/json_text.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// The vertex field a channel kind fills, under the channel's table name.
Json FieldJson(const MdVertex& v, std::int32_t kind) {
  // The case numbers are the channel kinds stored in the file and have to agree with
  // MdChannelName, which supplies the key for the value. Fields with several components go through
  // FloatsJson and single numbers through FloatJson.
  switch (kind) {
    case 0:
      return FloatsJson(v.position);
    case 1:
      return FloatsJson(v.velocity);
    case 2:
      return FloatsJson(v.force);
    case 3:
      return FloatsJson(v.normal);
    case 4:
      return FloatJson(v.neighbors);
    case 5:
      return FloatsJson(v.texture);
    case 6:
      return FloatJson(v.age);
    case 7:
      return FloatJson(v.isolation);
    case 8:
      return FloatJson(v.viscosity);
    case 9:
      return FloatJson(v.density);
    case 10:
      return FloatJson(v.pressure);
    case 11:
      return FloatJson(v.mass);
    case 12:
      return FloatJson(v.temperature);
    case 13:
      return FloatsJson(v.vorticity);
    case 14:
      return FloatJson(v.curvature);
    // Takes each kind not listed above. Inspect passes only kinds for which MdChannelName has a
    // name, so a kind without a name does not end up here.
    default:
      return FloatJson(v.identity);
  }
}

class MdFormat : public FileFormat {
 public:
  std::string_view name() const override { return "MD mesh"; }
  bool MatchesMagic(std::span<const std::byte> head) const override {
    return StartsWithMagic(head, MD_MESH_MAGIC);
  }
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".md", false);
  }

  std::optional<std::int32_t> sequenceType() const override { return SEQ_MESH_MD; }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    auto handle = ReadMeshFrameFor(path, SEQ_MESH_MD, options, result);
    if (handle == nullptr) return result;
    // The alternative asked of std::get has to match the SEQ_MESH_MD given to the read above; a
    // new record type needs both changed together.
    const MdMeshRecord& r = *std::get<const MdMeshRecord*>(handle->Record());
    Json& d = result.document;
    d["magic"] = MagicJson(r.magic);
    d["version"] = r.version;
    d["name"] = r.name;
    d["channelCount"] = r.channelCount;
    d["vertexCount"] = r.vertexCount;
    d["faceCount"] = r.faceCount;
    Json channels = Json::array();
    std::set<std::int32_t> kinds;  // the vertex fields the file fills
    for (const MdChannel& c : r.channels) {
      channels.push_back({{"kind", c.kind},
                          {"name", c.name},
                          {"extraText", c.extraText},
                          {"valueType", c.valueType}});
      // A channel of unknown kind is still listed under "channels" but adds no vertex field. The
      // set drops repeats and sorts: channels of kinds 5, 0, 0 give each vertex the fields of kind
      // 0 and then kind 5, whatever their order in the file.
      if (!MdChannelName(c.kind).empty()) kinds.insert(c.kind);
    }
    d["channels"] = std::move(channels);
    AddMeshFaces(*handle, options, d);
    if (options.records) {
      Json vertices = Json::array();
      const std::size_t shown = ShownRecords(options, r.vertices.size());
      for (std::size_t i = 0; i < shown; ++i) {
        // Starts as an empty object because a default Json is null: with no named channel in the
        // file, each shown vertex prints as {} and not as null.
        Json vertex = Json::object();
        for (const std::int32_t kind : kinds) {
          vertex[std::string(MdChannelName(kind))] = FieldJson(r.vertices[i], kind);
        }
        vertices.push_back(std::move(vertex));
      }
      d["vertices"] = std::move(vertices);
    }
    return result;
  }
};

}  // namespace

// Creates a static object whose constructor registers the format before the commands look for one.
// The order of such objects across source files is not fixed, so a format must not count on being
// registered before another.
HYXEL_REGISTER_FORMAT(MdFormat);

}  // namespace hyxel::tool
