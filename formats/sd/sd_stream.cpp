// Reading any frame of a whole SD scene.

#include "formats/sd/sd_stream.h"

#include <algorithm>

#include "formats/sd/sd_frame_block.h"
#include "formats/sd/sd_read.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr std::size_t kLargeBlockBufferSize = std::size_t{128} << 10;

// Reads the header and every object header from the start of the open file and checks that
// the frame blocks start inside it. The stream takes them only when all read; otherwise its
// headers stay as they were and the file's error says why.
int ReadStreamHeaders(SDStream& stream) {
  SDFile& file = *stream.file;
  const SDHeader before = file.header;
  SDFrameLayout layout;
  std::vector<SDObjectHeader> objects;
  bool ok =
      ReadSDHeader(file) && BeginSDFrameLayout(file, layout) && ReadSDObjectHeaders(file, objects);
  if (ok) {
    for (const SDObjectHeader& object : objects) {
      AddSDFrameLayoutObject(layout, object.headerSize, object.geometrySize,
                             object.frameRecordSize);
    }
    ok = CheckSDFrameStart(file, layout);
  }
  if (!ok) {
    file.header = before;
    return 0;
  }
  stream.objects = std::move(objects);
  stream.layout = layout;
  stream.frames.resize(stream.objects.size());
  stream.vertices.resize(stream.objects.size());
  stream.headersIdentity = file.identity;
  ++stream.headerReads;
  return 1;
}

// After a reopening: the headers again when the file is not the one they came from.
int TakeChangedHeaders(SDStream& stream) {
  SDFile& file = *stream.file;
  if (file.identity == stream.headersIdentity) return 1;
  if (ReadStreamHeaders(stream)) return 1;
  stream.error = "the file changed and its headers do not read: " + file.error;
  return 0;
}

}  // namespace

std::unique_ptr<SDStream> OpenSDStream(const std::string& path, std::string* error) {
  auto stream = std::make_unique<SDStream>();
  stream->file = OpenSDFile(path, false, error);
  if (stream->file == nullptr) return nullptr;
  if (!ReadStreamHeaders(*stream)) {
    if (error != nullptr) *error = stream->file->error;
    return nullptr;
  }
  return stream;
}

std::int64_t SDStreamFrameOffset(const SDStream& stream, std::int64_t k) {
  return SDFrameBlockOffset(stream.layout, k);
}

namespace {

// Reads block k into the stream's records; 0 with the file's error naming the object.
int ReadStreamBlock(SDStream& stream, std::int64_t k) {
  SDFile& file = *stream.file;
  if (!SeekSDFrameRecord(file, SDStreamFrameOffset(stream, k), stream.layout.blockSize)) {
    return 0;
  }
  if (TakeSDFrameBlock(file, stream.objects, stream.frames, stream.vertices)) return 1;
  if (!ReadSDFrameNumber(file)) return 0;
  std::int64_t end = SDStreamFrameOffset(stream, k) + 4;
  for (std::size_t i = 0; i < stream.objects.size(); ++i) {
    const SDObjectHeader& object = stream.objects[i];
    end += object.frameRecordSize;
    if (!ReadSDObjectFrame(file, stream.frames[i]) ||
        (IsVertexAnimated(object) &&
         !ReadSDVertices(file, object.vertexCount, stream.vertices[i])) ||
        !CheckSDRecordEnd(file, end)) {
      file.error = "object \"" + EscapeControlCharacters(object.name) + "\": " + file.error;
      return 0;
    }
  }
  return file.header.hasCamera == 0 || ReadSDCameraFrame(file);
}

}  // namespace

int ReadSDStreamFrame(SDStream& stream, std::int32_t fileFrame) {
  SDFile& file = *stream.file;
  // A block of up to the default buffer size is taken in one read. A larger one goes through
  // a smaller buffer: its records pass through it, while its large vertex arrays are read
  // straight into place, so a large buffer would only copy their first bytes twice.
  const std::size_t bufferSize =
      stream.layout.blockSize <= std::int64_t{BinaryReader::kDefaultBufferSize}
          ? static_cast<std::size_t>(stream.layout.blockSize)
          : kLargeBlockBufferSize;
  if (!ReopenSDFile(file, bufferSize)) {
    stream.error = file.error;
    return 0;
  }
  if (!TakeChangedHeaders(stream)) {
    CloseSDFileStream(file);
    stream.loaded = false;
    return 0;
  }
  const std::int64_t k = std::int64_t{fileFrame} - file.header.firstFrame;
  const bool inside = k >= 0 && k < stream.layout.frameCount;
  stream.loaded = inside && ReadStreamBlock(stream, k);
  CloseSDFileStream(file);
  if (inside && !stream.loaded) {
    stream.error = "frame " + std::to_string(fileFrame) + ": " + file.error;
    return 0;
  }
  return 1;
}

int RefreshSDStream(SDStream& stream) {
  SDFile& file = *stream.file;
  if (!ReopenSDFile(file)) {
    stream.error = file.error;
    return 0;
  }
  const int ok = TakeChangedHeaders(stream);
  CloseSDFileStream(file);
  return ok;
}

void FreeSDStream(std::unique_ptr<SDStream> stream) {
  stream.reset();
}

}  // namespace hyxel
