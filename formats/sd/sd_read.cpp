// Reading the SD header, object headers and frame records.

#include "formats/sd/sd_read.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "formats/sd/sd_decode.h"
#include "formats/sd/sd_frame_block.h"
#include "formats/sd/sd_version.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

using namespace sd_decode;

// Vertices decoded per contiguous read, so a large object never needs a buffer its size.
constexpr std::size_t kVertexChunk = 1 << 16;

// Copies the reader's message into file.error and answers 0, so that a reading function can end
// with `return Failed(file)`. It uses the reader unchecked and therefore belongs after a
// successful ReaderOf.
int Failed(SDFile& file) {
  file.error = file.reader->error();
  return 0;
}

// Returns null so that ReaderOf can pass the result straight on; building the message stays out of
// its inlined path.
[[gnu::cold]] BinaryReader* NotOpen(SDFile& file) {
  file.error = "the file " + file.path + " is not open for reading";
  return nullptr;
}

// The reader of a file open for reading, or null with `error` set.
inline BinaryReader* ReaderOf(SDFile& file) {
  return file.reader != nullptr ? file.reader.get() : NotOpen(file);
}

// Fails naming the offset of the field just read, not the one after it.
bool FailAt(BinaryReader& reader, std::uint64_t fieldOffset, const std::string& reason) {
  reader.Seek(fieldOffset, "field");
  return reader.Fail(reason);
}

// Reads an int32 length and that many bytes into `text`, checking the length first.
bool ReadText(BinaryReader& reader, std::string& text, std::string_view what) {
  // Remembered before the read, so that a negative length is reported at the length field and not
  // 4 bytes after it.
  const std::uint64_t start = reader.offset();
  std::int32_t length = 0;
  if (!reader.Read(length, what)) return false;
  if (length < 0) {
    return FailAt(reader, start,
                  std::string(what) + " has a negative length (" + std::to_string(length) + ")");
  }
  // Must precede the resize: a damaged length of two billion in a small file is refused before
  // memory is allocated for it.
  if (!reader.Require(static_cast<std::uint64_t>(length), what)) return false;
  text.resize(static_cast<std::size_t>(length));
  return reader.ReadBytes(text.data(), text.size(), what);
}

// Reads an int32 that must not be negative; zero passes. Later code casts these counts to unsigned
// types without testing again, where -1 would become an enormous size.
bool ReadCount(BinaryReader& reader, std::int32_t& count, std::string_view what) {
  const std::uint64_t start = reader.offset();
  if (!reader.Read(count, what)) return false;
  if (count < 0) {
    return FailAt(reader, start,
                  std::string(what) + " is negative (" + std::to_string(count) + ")");
  }
  return true;
}

// Reads one object frame record. The name and the fixed part are taken in one piece and
// decoded from memory: this is the hot loop of reading a scene.
inline bool DecodeObjectFrame(BinaryReader& reader, const FrameRecordRules& rules,
                              SDObjectFrame& frame) {
  // Stays 0 when the file's records carry no names, and the frame then gets an empty name.
  std::size_t nameLength = 0;
  if (rules.names) {
    const std::uint64_t start = reader.offset();
    std::int32_t length = 0;
    if (!reader.Read(length, "frame record name")) return false;
    if (length < 0) {
      return FailAt(reader, start,
                    "frame record name has a negative length (" + std::to_string(length) + ")");
    }
    nameLength = static_cast<std::size_t>(length);
  }
  // One bounds check covers the name and the fixed fields, so the decoding below needs none.
  // Vertices are not included; for a vertex-animated object the caller reads them next.
  const std::byte* bytes = reader.Take(
      nameLength + kFloatPartSize + (rules.doubles ? kDoublePartSize : 0), "frame record");
  if (bytes == nullptr) return false;
  KeepName(frame.name, std::string_view(reinterpret_cast<const char*>(bytes), nameLength));
  DecodeRecordBody(bytes + nameLength, rules, frame);
  return true;
}

}  // namespace

// Reads the fields in file order, so the reader must be at the start of the file. The version
// decides which of the later fields exist and has to be known before them. On success the reader
// stands at the first object header.
int ReadSDHeader(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  SDHeader& header = file.header;
  char sceneName[30] = {};
  if (!reader->ReadBytes(sceneName, sizeof(sceneName), "scene name")) return Failed(file);
  // The name ends at the first zero byte, or fills all 30 bytes when there is none, as std::find
  // then returns the end of the array.
  header.sceneName.assign(sceneName, std::find(sceneName, sceneName + sizeof(sceneName), '\0'));
  const std::uint64_t versionOffset = reader->offset();
  if (!reader->Read(header.version, "version")) return Failed(file);
  const float version = header.version;
  // A version that is no number would read the file as the oldest layout.
  if (!std::isfinite(version)) {
    FailAt(*reader, versionOffset, "the version is not a number");
    return Failed(file);
  }
  // Fields that older versions lack are reset first, so that an SDFile used again keeps no values
  // of an earlier header. A stale camera flag would make the block size wrong.
  header.firstFrameOffset = 0;
  header.frameBlockSize = 0;
  header.hasCamera = 0;
  // A missing field is not an error: the reads are tried only if the version has them, and only a
  // failed read leads into the branch.
  if (HasSDField(version, kSDFrameNameVersion) &&
      !(reader->Read(header.firstFrameOffset, "first frame offset") &&
        reader->Read(header.frameBlockSize, "frame block size"))) {
    return Failed(file);
  }
  if (HasSDField(version, kSDCameraFlagVersion) && !reader->Read(header.hasCamera, "camera flag")) {
    return Failed(file);
  }
  if (!reader->Read(header.axisMode, "axis mode") || !reader->Read(header.reserved, "reserved") ||
      !ReadCount(*reader, header.objectCount, "object count") ||
      !reader->Read(header.firstFrame, "first frame")) {
    return Failed(file);
  }
  // The last frame one before the first is a scene without frames; a range that ends earlier
  // is no range and would hide every frame block the file holds.
  const std::uint64_t lastFrameOffset = reader->offset();
  if (!reader->Read(header.lastFrame, "last frame")) return Failed(file);
  // With first frame 1, a last frame of 0 passes and -1 is refused. The 64-bit arithmetic keeps
  // `firstFrame - 1` from overflowing at the lowest int32.
  if (std::int64_t{header.lastFrame} < std::int64_t{header.firstFrame} - 1) {
    FailAt(*reader, lastFrameOffset,
           "the last frame " + std::to_string(header.lastFrame) + " is before the first frame " +
               std::to_string(header.firstFrame));
    return Failed(file);
  }
  // Every object header takes at least its fixed fields: refuse counts the file cannot hold.
  SDObjectHeader empty;
  // An object without name, texture path, vertices or triangles gives the smallest header size for
  // this version. The check below thereby also limits the vector that ReadSDObjectHeaders
  // allocates from the count.
  SetSDObjectSizes(empty, version);
  std::uint64_t least = 0;
  if (!CheckedMultiply(static_cast<std::uint64_t>(header.objectCount),
                       static_cast<std::uint64_t>(empty.headerSize), least) ||
      !reader->Require(least,
                       "the headers of " + std::to_string(header.objectCount) + " objects")) {
    return Failed(file);
  }
  // Marks that no frame number has been read yet.
  file.frameNumber = -1;
  return 1;
}

// Leaves the reader at the start of the object's geometry, which must be read or passed with
// SkipSDGeometry before the next object header. Callers may reuse one `header` for many objects,
// as FindSDObject does.
int ReadSDObjectHeader(SDFile& file, SDObjectHeader& header) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  const float version = file.header.version;
  if (!reader->Read(header.vertexAnimated, "vertex mode") ||
      !reader->Read(header.colour, "object colour") ||
      !ReadText(*reader, header.name, "object name")) {
    return Failed(file);
  }
  // Cleared even for versions without texture paths, or a reused header would keep the path of
  // another object.
  header.texturePath.clear();
  if (HasSDField(version, kSDTextureVersion) &&
      !ReadText(*reader, header.texturePath, "texture path")) {
    return Failed(file);
  }
  if (!ReadCount(*reader, header.vertexCount, "vertex count") ||
      !ReadCount(*reader, header.triangleCount, "triangle count")) {
    return Failed(file);
  }
  // Comes after the names and counts, which the sizes are derived from. The geometry check here,
  // SkipSDGeometry and the frame layout all work from these results.
  SetSDObjectSizes(header, version);
  // Refuses a cut-off file now, before anyone allocates or loops by the counts. The name comes
  // from the file, so its control characters are escaped for the message.
  if (!reader->Require(static_cast<std::uint64_t>(header.geometrySize),
                       "the geometry of object \"" + EscapeControlCharacters(header.name) + "\"")) {
    return Failed(file);
  }
  return 1;
}

// Trusts geometrySize, so `header` must be the one ReadSDObjectHeader has just filled and the
// reader must still be where that call left it.
int SkipSDGeometry(SDFile& file, const SDObjectHeader& header) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  if (!reader->Skip(static_cast<std::uint64_t>(header.geometrySize), "object geometry")) {
    return Failed(file);
  }
  return 1;
}

// Needs the object count from ReadSDHeader and starts at the first object header. On failure the
// vector keeps its full length, with default entries after the object that failed.
int ReadSDObjectHeaders(SDFile& file, std::vector<SDObjectHeader>& objects) {
  objects.assign(static_cast<std::size_t>(file.header.objectCount), SDObjectHeader{});
  for (SDObjectHeader& object : objects) {
    if (!ReadSDObjectHeader(file, object) || !SkipSDGeometry(file, object)) return 0;
  }
  return 1;
}

// Reads one face into file.face, overwriting the one before, so a caller has to use or copy it
// before the next call.
int ReadSDFace(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  SDFace& face = file.face;
  if (!reader->Read(face.a, "face") || !reader->Read(face.b, "face") ||
      !reader->Read(face.c, "face")) {
    return Failed(file);
  }
  if (HasSDField(file.header.version, kSDTextureVersion)) {
    if (!reader->Read(face.uvw, "face texture coordinates")) return Failed(file);
  } else {
    // Versions without texture coordinates store nothing here; zeros give the face defined values.
    std::fill(std::begin(face.uvw), std::end(face.uvw), 0.0f);
  }
  if (!reader->Read(face.edgeFlags, "face flags") || !reader->Read(face.faceFlag, "face flags")) {
    return Failed(file);
  }
  return 1;
}

int ReadSDVertex(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  return reader->Read(file.vertex, "vertex") ? 1 : Failed(file);
}

// Reads `count` vertices of three 4-byte floats from the current position and replaces the
// contents of `vertices`. A negative count is taken as zero and leaves the vector empty.
int ReadSDVertices(SDFile& file, std::int32_t count, std::vector<float>& vertices) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  const auto total = static_cast<std::size_t>(std::max(count, 0));
  // Checked before the resize, so a count the file cannot hold costs no memory. For 10 vertices
  // this asks for 120 bytes, and the vector then gets 30 floats.
  if (!reader->Require(std::uint64_t{12} * total, "vertices")) return Failed(file);
  vertices.resize(3 * total);
  if constexpr (std::endian::native == std::endian::little) {
    // The stored order is the memory order: a large array is read straight into place.
    return reader->ReadBytes(vertices.data(), 12 * total, "vertices") ? 1 : Failed(file);
  }
  float* out = vertices.data();
  // Reached on machines that are not little-endian, where floats have to be decoded. 100000
  // vertices go in two rounds, 65536 and then 34464.
  for (std::size_t done = 0; done < total;) {
    const std::size_t now = std::min(kVertexChunk, total - done);
    const std::byte* bytes = reader->Take(12 * now, "vertices");
    if (bytes == nullptr) return Failed(file);
    DecodeFloats(bytes, out, 3 * now);
    out += 3 * now;
    done += now;
  }
  return 1;
}

int ReadSDCameraHeader(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  SDCameraHeader& camera = file.cameraHeader;
  if (!reader->Read(camera.fieldOfView, "camera header") ||
      !reader->Read(camera.nearClip, "camera header") ||
      !reader->Read(camera.farClip, "camera header")) {
    return Failed(file);
  }
  if (HasSDField(file.header.version, kSDCameraUpVersion) &&
      !reader->Read(camera.up, "camera up vector")) {
    return Failed(file);
  }
  return 1;
}

// The field order must match the camera part of TakeSDFrameBlock, which decodes the same record
// from memory. Versions without a stored roll leave camera.roll as it was.
int ReadSDCameraFrame(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  SDCameraFrame& camera = file.cameraFrame;
  if (!reader->Read(camera.matrix, "camera frame") ||
      !reader->Read(camera.position, "camera frame") ||
      !reader->Read(camera.target, "camera frame") || !reader->Read(camera.up, "camera frame")) {
    return Failed(file);
  }
  if (HasSDField(file.header.version, kSDCameraUpVersion) &&
      !reader->Read(camera.roll, "camera roll")) {
    return Failed(file);
  }
  // Swaps in place, so it has to run exactly once per matrix read; a second swap would undo the
  // first.
  if (SwapsCameraRows(file.header.axisMode)) SwapCameraRows(camera);
  return 1;
}

// Reads the record without vertices. For a vertex-animated object the reader then stands at them,
// and ReadSDVertices has to follow before the next record.
int ReadSDObjectFrame(SDFile& file, SDObjectFrame& frame) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  return DecodeObjectFrame(*reader, RulesOf(file.header), frame) ? 1 : Failed(file);
}

int ReadSDFrameNumber(SDFile& file) {
  BinaryReader* reader = ReaderOf(file);
  if (reader == nullptr) return 0;
  return reader->Read(file.frameNumber, "frame number") ? 1 : Failed(file);
}

// Tries the fast path first and falls back to reading field by field, with the same result in
// `block`. `objects` must be the file's headers in file order, since record i is read by the rules
// of object i. When a call fails, `block` may be partly overwritten.
int ReadSDFrameBlock(SDFile& file, std::span<const SDObjectHeader> objects, SDFrameBlock& block) {
  // Sized before the fast path, which writes through spans and cannot grow them. A block reused
  // for the next frame keeps its elements, and so the vertex memory already allocated.
  block.objects.resize(objects.size());
  block.vertices.resize(objects.size());
  if (TakeSDFrameBlock(file, objects, block.objects, block.vertices)) {
    block.frameNumber = file.frameNumber;
    block.hasCamera = file.header.hasCamera != 0;
    if (block.hasCamera) block.camera = file.cameraFrame;
    return 1;
  }
  // The fast path has put the reader back at the start of the block, so reading begins again with
  // the frame number. Success here also proves that the reader is not null, which the dereference
  // below needs.
  if (!ReadSDFrameNumber(file)) return 0;
  block.frameNumber = file.frameNumber;
  BinaryReader& reader = *file.reader;
  const FrameRecordRules rules = RulesOf(file.header);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!DecodeObjectFrame(reader, rules, block.objects[i])) return Failed(file);
    if (!IsVertexAnimated(objects[i])) {
      // Empties what a reused block may still hold, so that a rigid object never shows vertices.
      block.vertices[i].clear();
    } else if (!ReadSDVertices(file, objects[i].vertexCount, block.vertices[i])) {
      return 0;
    }
  }
  block.hasCamera = file.header.hasCamera != 0;
  // The camera record comes after all the objects. Without a camera, block.camera is left
  // untouched, so hasCamera must be tested before using it.
  if (block.hasCamera) {
    if (!ReadSDCameraFrame(file)) return 0;
    block.camera = file.cameraFrame;
  }
  return 1;
}

// Reads from the start of the file and stops at the first object with this name, whereas
// OpenSDObjectCursor takes the last. On a match file.objectHeader describes the object and the
// reader stands at its geometry. The answer -1 means either a failed read or no such object.
int FindSDObject(SDFile& file, std::string_view name) {
  if (!ReadSDHeader(file)) return -1;
  for (std::int32_t i = 0; i < file.header.objectCount; ++i) {
    if (!ReadSDObjectHeader(file, file.objectHeader)) return -1;
    // Unnamed objects are passed over, so an empty `name` finds nothing.
    if (!file.objectHeader.name.empty() && file.objectHeader.name == name) return i;
    if (!SkipSDGeometry(file, file.objectHeader)) return -1;
  }
  return -1;
}

}  // namespace hyxel
