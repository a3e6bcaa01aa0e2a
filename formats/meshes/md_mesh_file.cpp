// Opening, reading (with a load percentage) and writing MD mesh frames.

#include "formats/meshes/md_mesh_file.h"

#include <array>

#include "formats/frame_file.h"
#include "formats/meshes/mesh_reading.h"
#include "utilities/binary_reader.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// The position in this list is the kind number, which ReadChannels and MdChannelName use as an
// index and the switches below repeat as case labels, so a reorder must change them all. Each kind
// needs its name: an entry left empty would match a channel stored without a name.
constexpr std::array<std::string_view, MD_CHANNEL_KIND_COUNT> kChannelNames = {
    "position",    "velocity",  "force",     "normal",  "neighbors", "texture",
    "age",         "isolation", "viscosity", "density", "pressure",  "mass",
    "temperature", "vorticity", "curvature", "identity"};

// Besides naming the texture kind, this is the upper end of the range 0 to 5 in which
// MdValuesPerVertex lets the value type choose between one and three values.
constexpr std::int32_t kKindTexture = 5;
constexpr std::int32_t kKindVorticity = 13;

bool ReadText(BinaryReader& reader, std::string& text, const std::string& what) {
  std::uint32_t length = 0;
  // The length goes through Require before the resize, so a length that is refused never sizes the
  // string.
  if (!reader.Read(length, what + " length") || !reader.Require(length, what)) return false;
  text.resize(length);
  return reader.ReadBytes(text.data(), length, what);
}

// Where value `index` of a channel of `kind` goes in a vertex; null drops it.
float* Destination(MdVertex& vertex, std::int32_t kind, std::int32_t index) {
  // `index` must stay below MdValuesPerVertex for the channel, since the array cases do not check
  // it. The scalar kinds ignore it, as they store one value.
  switch (kind) {
    case 0:
      return &vertex.position[index];
    case 1:
      return &vertex.velocity[index];
    case 2:
      return &vertex.force[index];
    case 3:
      return &vertex.normal[index];
    case 4: {
      // A vector of neighbors runs on into the texture that follows it.
      float* const spill[3] = {&vertex.neighbors, &vertex.texture[0], &vertex.texture[1]};
      return spill[index];
    }
    case kKindTexture: {
      // The second stored value is w, so it goes to the third slot: stored 0.25, 0, 0.75 becomes
      // texture {0.25, 0.75, 0}. A scalar texture channel fills the first slot only.
      float* const stored[3] = {&vertex.texture[0], &vertex.texture[2], &vertex.texture[1]};
      return stored[index];  // stored u, w, v
    }
    case 6:
      return &vertex.age;
    case 7:
      return &vertex.isolation;
    case 8:
      return &vertex.viscosity;
    case 9:
      return &vertex.density;
    case 10:
      return &vertex.pressure;
    case 11:
      return &vertex.mass;
    case 12:
      return &vertex.temperature;
    case kKindVorticity:
      return &vertex.vorticity[index];
    case 14:
      return &vertex.curvature;
    case 15:
      return &vertex.identity;
    default:
      return nullptr;
  }
}

bool ReadChannels(BinaryReader& reader, MdMeshRecord& record) {
  // The smallest descriptor is 16 bytes: kind, two empty texts and the value type.
  if (!RequireRecords(reader, record.channelCount, 16,
                      std::to_string(record.channelCount) + " channel descriptors")) {
    return false;
  }
  // The count has passed RequireRecords by now, so the resize is limited by what the file can hold
  // at 16 bytes a descriptor.
  record.channels.resize(static_cast<std::size_t>(record.channelCount));
  for (std::size_t i = 0; i < record.channels.size(); ++i) {
    MdChannel& channel = record.channels[i];
    const std::string what = "channel " + std::to_string(i);
    if (!reader.Read(channel.kind, what + " kind") ||
        !ReadText(reader, channel.name, what + " name") ||
        !ReadText(reader, channel.extraText, what + " second text") ||
        !reader.Read(channel.valueType, what + " value type")) {
      return false;
    }
    // A known name overrides the stored kind: a channel named "vorticity" with kind 99 becomes
    // kind 13. Any other name leaves the stored kind in place. This has to be settled before
    // ReadVertices, which takes both the width and the destination of the values from the kind.
    for (std::int32_t kind = 0; kind < MD_CHANNEL_KIND_COUNT; ++kind) {
      if (channel.name == kChannelNames[static_cast<std::size_t>(kind)]) {
        channel.kind = kind;
        break;
      }
    }
  }
  return true;
}

bool ReadVertices(BinaryReader& reader, MdMeshRecord& record) {
  std::size_t vertexBytes = 0;
  for (const MdChannel& channel : record.channels) {
    // Each value takes 4 bytes, so a vector position plus an age gives 12 + 4 = 16 bytes a vertex,
    // and 1,000 vertices need 16,000 bytes.
    vertexBytes += 4 * static_cast<std::size_t>(MdValuesPerVertex(channel));
  }
  if (vertexBytes == 0) {
    // Nothing in the file would bound the vertex array.
    return reader.Fail(std::to_string(record.vertexCount) +
                       " vertices, but no channel stores a value per vertex");
  }
  if (!RequireRecords(
          reader, record.vertexCount, vertexBytes,
          "the channel values of " + std::to_string(record.vertexCount) + " vertices")) {
    return false;
  }
  // Starting from fresh vertices leaves the fields that no channel stores at their MdVertex
  // defaults.
  record.vertices.assign(static_cast<std::size_t>(record.vertexCount), MdVertex{});
  return ReadRecordBatches(reader, record.vertices.size(), vertexBytes, "vertex values",
                           [&](const std::byte* bytes, std::size_t i) {
                             MdVertex& vertex = record.vertices[i];
                             // Values are interleaved by vertex, in channel order. Where two
                             // channels share a field, as vector neighbors and texture do, the
                             // later one wins.
                             for (const MdChannel& channel : record.channels) {
                               const std::int32_t values = MdValuesPerVertex(channel);
                               // The pointer advances even when Destination answers null, so a
                               // dropped channel does not shift the values after it.
                               for (std::int32_t v = 0; v < values; ++v, bytes += 4) {
                                 if (float* out = Destination(vertex, channel.kind, v))
                                   *out = LoadLittleEndian<float>(bytes);
                               }
                             }
                           });
}

bool ReadBody(BinaryReader& reader, MdMeshRecord& record, int percentage) {
  if (!reader.Read(record.magic, "magic")) return false;
  if (record.magic != MD_MESH_MAGIC) {
    return reader.Fail(
        "not an MD file: magic " + HexWord(record.magic) + ", expected " + HexWord(MD_MESH_MAGIC),
        0);
  }
  if (!reader.Read(record.version, "version") || !ReadText(reader, record.name, "mesh name") ||
      !ReadMeshCount(reader, record.channelCount, "channel count") ||
      !ReadMeshCount(reader, record.vertexCount, "vertex count") ||
      !ReadMeshCount(reader, record.faceCount, "face count")) {
    return false;
  }
  // An empty mesh ends here as a successful read, with its channel descriptors left unread
  // whatever the channel count says.
  if (record.vertexCount == 0 && record.faceCount == 0) return true;
  if (!ReadChannels(reader, record)) return false;
  if (record.vertexCount > 0 && !ReadVertices(reader, record)) return false;
  if (!ReadMeshFaces(reader, record.faceCount, record.vertexCount, percentage, record.faces)) {
    return false;
  }
  // Counted from the faces actually held, not from the header's face count, because the load
  // percentage can leave some out. Ten kept faces give 30 indices.
  record.keptFaceCount = static_cast<std::int32_t>(record.faces.size());
  record.indexCount = 3 * record.keptFaceCount;
  return true;
}

}  // namespace

std::string_view MdChannelName(std::int32_t kind) {
  // An unknown kind gives an empty view; the other views refer to string literals and stay valid.
  if (kind < 0 || kind >= MD_CHANNEL_KIND_COUNT) return {};
  return kChannelNames[static_cast<std::size_t>(kind)];
}

// Vector kinds and unknown kinds give 0, which a caller cannot tell from a stored zero.
float MdVertexScalar(const MdVertex& v, std::int32_t kind) {
  switch (kind) {
    case 4:
      return v.neighbors;
    case 6:
      return v.age;
    case 7:
      return v.isolation;
    case 8:
      return v.viscosity;
    case 9:
      return v.density;
    case 10:
      return v.pressure;
    case 11:
      return v.mass;
    case 12:
      return v.temperature;
    case 14:
      return v.curvature;
    case 15:
      return v.identity;
    default:
      return 0.0f;
  }
}

// The result points into `v` and lives no longer than it does. Kinds without a case here, texture
// and the scalars included, fall back to the position.
const float* MdVertexVector(const MdVertex& v, std::int32_t kind) {
  switch (kind) {
    case 1:
      return v.velocity;
    case 2:
      return v.force;
    case 3:
      return v.normal;
    case 13:
      return v.vorticity;
    default:
      return v.position;
  }
}

// ReadVertices uses this both to size a vertex and to step through its bytes, so the answer must
// match the file's layout even for channels whose values are dropped.
std::int32_t MdValuesPerVertex(const MdChannel& channel) {
  const bool vector = channel.valueType == MD_VALUE_VECTOR;
  if (channel.kind >= 0 && channel.kind <= kKindTexture) return vector ? 3 : 1;
  // Vorticity counts as three values and kinds 6 to 12, 14 and 15 as one, whatever value type the
  // file gives.
  if (channel.kind == kKindVorticity) return 3;
  if (channel.kind > kKindTexture && channel.kind < MD_CHANNEL_KIND_COUNT) return 1;
  // Unknown kinds are dropped; a value type other than the two consumes nothing.
  if (vector) return 3;
  return channel.valueType == MD_VALUE_SCALAR ? 1 : 0;
}

std::unique_ptr<MdMeshRecord> OpenMdFile(const std::string& path, bool forWriting) {
  if (forWriting) return nullptr;  // nothing writes MD; "wb" would only empty the file
  return OpenFrameFile<MdMeshRecord>(path);
}

// Each call reads again from the first byte, so an open record can be reloaded with another
// percentage. A failure drops the geometry and channels and leaves the reason in the record's
// error.
int ReadMd(MdMeshRecord* record, int percentage) {
  if (record == nullptr) return 0;
  return ReadFrameFile(
      *record, BinaryReader::kDefaultBufferSize,
      [record] {
        ClearMeshGeometry(*record);
        record->channels = {};
      },
      [record, percentage](BinaryReader& reader) { return ReadBody(reader, *record, percentage); });
}

// Only the magic is compared, so a file that passes can still fail in ReadMd.
bool IsMdFile(const std::string& path) {
  return FileStartsWithMagic(path, MD_MESH_MAGIC);
}

// Loaded data stays in the record. A later ReadMd clears it and answers 0, as there is no open
// file.
void CloseMdFile(MdMeshRecord* record) {
  if (record != nullptr) record->file.reset();
}

void FreeMdFile(std::unique_ptr<MdMeshRecord> record) {
  record.reset();
}

}  // namespace hyxel
