// The MD mesh format for `hyxel info`, `dump` and `check`.

#include <set>

#include "formats/meshes/md_mesh_file.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/formats/mesh_view.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/record_writer.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Writes the vertex field a channel kind fills, under the channel's table name `key`.
void WriteField(const MdVertex& v, std::int32_t kind, std::string_view key, RecordWriter& w) {
  // Vector fields go through Floats and single numbers through Float, so a new case must match the
  // type of its field. The default takes every kind outside 0 to 14, which is why the caller has
  // to filter out unknown kinds first.
  switch (kind) {
    case 0:
      return w.Floats(key, v.position);
    case 1:
      return w.Floats(key, v.velocity);
    case 2:
      return w.Floats(key, v.force);
    case 3:
      return w.Floats(key, v.normal);
    case 4:
      return w.Float(key, v.neighbors);
    case 5:
      return w.Floats(key, v.texture);
    case 6:
      return w.Float(key, v.age);
    case 7:
      return w.Float(key, v.isolation);
    case 8:
      return w.Float(key, v.viscosity);
    case 9:
      return w.Float(key, v.density);
    case 10:
      return w.Float(key, v.pressure);
    case 11:
      return w.Float(key, v.mass);
    case 12:
      return w.Float(key, v.temperature);
    case 13:
      return w.Floats(key, v.vorticity);
    case 14:
      return w.Float(key, v.curvature);
    default:
      return w.Float(key, v.identity);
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
    std::shared_ptr<const MeshHandle> handle = ReadMeshFrameFor(path, SEQ_MESH_MD, options, result);
    if (handle == nullptr) return result;
    // Shares ownership with the result: the reference r and the streams below still read from this
    // frame after Inspect has returned and its own pointer is gone.
    result.source = handle;
    const MdMeshRecord& r = *std::get<const MdMeshRecord*>(handle->Record());
    Json& d = result.document;
    d["magic"] = MagicJson(r.magic);
    d["version"] = r.version;
    d["name"] = r.name;
    d["channelCount"] = r.channelCount;
    d["vertexCount"] = r.vertexCount;
    d["faceCount"] = r.faceCount;
    Json channels = Json::array();
    // The set sorts the kinds and drops repeats, so a file listing channels 3, 0, 3 gives vertex
    // records with kind 0 first and kind 3 second, each key once.
    std::set<std::int32_t> kinds;  // the vertex fields the file fills
    for (const MdChannel& c : r.channels) {
      channels.push_back({{"kind", c.kind},
                          {"name", c.name},
                          {"extraText", c.extraText},
                          {"valueType", c.valueType}});
      // A kind without a table name still appears in the channel list above but stays out of the
      // vertex records, where WriteField would print it as the identity under an empty key.
      if (!MdChannelName(c.kind).empty()) kinds.insert(c.kind);
    }
    d["channels"] = std::move(channels);
    AddMeshFaces(*handle, options, result);
    if (options.records) {
      // The length comes from the loaded vertices and not from the header's vertexCount, so the
      // index stays within the vector. The lambda copies kinds, a local that ends with this call,
      // but refers to r, which the shared handle keeps alive.
      result.AddStream("vertices", ShownRecords(options, r.vertices.size()),
                       [&r, kinds](std::size_t i, RecordWriter& w) {
                         for (const std::int32_t kind : kinds) {
                           WriteField(r.vertices[i], kind, MdChannelName(kind), w);
                         }
                       });
    }
    return result;
  }
};

}  // namespace

HYXEL_REGISTER_FORMAT(MdFormat);

}  // namespace hyxel::tool
