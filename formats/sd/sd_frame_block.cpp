// Reading a whole SD frame block in one piece.

#include "formats/sd/sd_frame_block.h"

#include <string_view>

#include "formats/sd/sd_decode.h"
#include "formats/sd/sd_version.h"

namespace hyxel {

namespace {

using namespace sd_decode;

// Larger blocks (large vertex-animated objects) are read field by field, their vertices
// straight into place, so that no buffer grows to a block's size.
constexpr std::int64_t kMaxTakenBlock = std::int64_t{256} << 10;

// Decodes the object records and vertices; false at the first record whose name length is
// not its object's (the records before it are then decoded as the careful path would). The
// record rules are template flags so that the loop holds no test of them.
template <bool kNames, bool kDoubles, bool kReversed>
bool DecodeObjects(const std::byte*& bytes, std::span<const SDObjectHeader> objects,
                   std::span<SDObjectFrame> frames, std::span<std::vector<float>> vertices) {
  constexpr std::size_t kBody = kFloatPartSize + (kDoubles ? kDoublePartSize : 0);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SDObjectHeader& object = objects[i];
    SDObjectFrame& frame = frames[i];
    std::size_t nameLength = 0;
    if constexpr (kNames) {
      nameLength = object.name.size();
      if (LoadLittleEndian<std::int32_t>(bytes) != static_cast<std::int64_t>(nameLength)) {
        return false;
      }
      bytes += 4;
    }
    KeepName(frame.name, std::string_view(reinterpret_cast<const char*>(bytes), nameLength));
    bytes = DecodeFloats(bytes + nameLength, frame.matrix, 12);
    DecodeFrameVectors<kReversed, kDoubles>(bytes, frame);
    bytes += kBody - 48;
    std::vector<float>& points = vertices[i];
    if (!IsVertexAnimated(object)) {
      points.clear();
      continue;
    }
    const auto count = 3 * static_cast<std::size_t>(object.vertexCount);
    points.resize(count);
    bytes = DecodeFloats(bytes, points.data(), count);
  }
  return true;
}

using DecodeObjectsFunction = bool (*)(const std::byte*&, std::span<const SDObjectHeader>,
                                       std::span<SDObjectFrame>, std::span<std::vector<float>>);

DecodeObjectsFunction DecoderFor(const FrameRecordRules& rules) {
  static constexpr DecodeObjectsFunction kDecoders[8] = {
      DecodeObjects<false, false, false>, DecodeObjects<false, false, true>,
      DecodeObjects<false, true, false>,  DecodeObjects<false, true, true>,
      DecodeObjects<true, false, false>,  DecodeObjects<true, false, true>,
      DecodeObjects<true, true, false>,   DecodeObjects<true, true, true>};
  return kDecoders[(rules.names ? 4 : 0) + (rules.doubles ? 2 : 0) + (rules.reversed ? 1 : 0)];
}

// The bytes of one frame block by the object headers and the file's version, or -1 when
// they are more than kMaxTakenBlock.
std::int64_t TakenBlockBytes(const SDHeader& header, std::span<const SDObjectHeader> objects) {
  std::int64_t size = 4 + (header.hasCamera != 0 ? SDCameraFrameSize(header.version) : 0);
  for (const SDObjectHeader& object : objects) {
    size += object.frameRecordSize;
    if (size > kMaxTakenBlock) return -1;
  }
  return size;
}

}  // namespace

bool TakeSDFrameBlock(SDFile& file, std::span<const SDObjectHeader> objects,
                      std::span<SDObjectFrame> frames, std::span<std::vector<float>> vertices) {
  BinaryReader* reader = file.reader.get();
  if (reader == nullptr) return false;
  const std::int64_t size = TakenBlockBytes(file.header, objects);
  if (size < 0 || static_cast<std::uint64_t>(size) > reader->remaining()) return false;
  const std::uint64_t start = reader->offset();
  const std::byte* bytes = reader->Take(static_cast<std::size_t>(size), "frame block");
  if (bytes == nullptr) return false;  // the file changed under the reader, which says how
  const std::int32_t frameNumber = LoadLittleEndian<std::int32_t>(bytes);
  bytes += 4;
  if (!DecoderFor(RulesOf(file.header))(bytes, objects, frames, vertices)) {
    reader->Seek(start, "frame block");
    return false;
  }
  file.frameNumber = frameNumber;
  if (file.header.hasCamera != 0) {
    SDCameraFrame& camera = file.cameraFrame;
    bytes = DecodeFloats(bytes, camera.matrix, 16);
    bytes = DecodeFloats(bytes, camera.position, 3);
    bytes = DecodeFloats(bytes, camera.target, 3);
    bytes = DecodeFloats(bytes, camera.up, 3);
    if (HasSDField(file.header.version, kSDCameraUpVersion)) DecodeFloats(bytes, &camera.roll, 1);
    if (SwapsCameraRows(file.header.axisMode)) SwapCameraRows(camera);
  }
  return true;
}

}  // namespace hyxel
