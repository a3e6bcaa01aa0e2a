// Writing the SD header, object headers and frame records.

#include "formats/sd/sd_write.h"

#include <limits>
#include <string>

#include "formats/sd/sd_version.h"

namespace hyxel {

namespace {

// The writer of a file open for writing, or null with `error` set.
BinaryWriter* WriterOf(SDFile& file) {
  // The write functions call this before touching the writer, so Result can use file.writer
  // without testing it again.
  if (file.writer == nullptr) {
    file.error = "the file " + file.path + " is not open for writing";
    return nullptr;
  }
  return file.writer.get();
}

// Called once after a record's fields have been handed to the writer, so the write functions need
// no check after each field. It dereferences file.writer, so WriterOf must have answered non-null
// first.
int Result(SDFile& file) {
  if (file.writer->ok()) return 1;
  file.error = "cannot write " + file.path + ": " + file.writer->error();
  return 0;
}

// Stores a 32-bit byte count and then the bytes, with no terminator: "Box" takes 4 + 3 = 7 bytes.
// A text whose size the count cannot hold is refused before any of it is written.
void WriteText(BinaryWriter& writer, const std::string& text, std::string_view what) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    writer.Fail(std::string(what) + " is too long for the file");
    return;
  }
  writer.Write(static_cast<std::int32_t>(text.size()));
  writer.WriteBytes(text.data(), text.size());
}

// The array reference keeps the length 3 in the type, so Write receives the whole array, of floats
// or doubles alike. With `reversed` set, (1, 2, 3) is stored as 3, 2, 1.
template <typename T>
void WriteVector(BinaryWriter& writer, const T (&vector)[3], bool reversed) {
  if (reversed) {
    writer.Write(vector[2]);
    writer.Write(vector[1]);
    writer.Write(vector[0]);
  } else {
    writer.Write(vector);
  }
}

}  // namespace

// Field order and version tests must agree with SDHeaderSize: 30 + 4 bytes, 8 more from version 5,
// 1 more from version 2, then 40, which gives 83 at version 6, 75 at version 2 and 74 below that.
int WriteSDHeader(SDFile& file) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  SDHeader& header = file.header;
  const float version = header.version;
  // The name gets 29 of the field's 30 bytes, which leaves room for the terminator.
  writer->WriteFixedText(std::string_view(header.sceneName).substr(0, 29), 30, "scene name");
  writer->Write(version);
  if (HasSDField(version, kSDFrameNameVersion)) {
    // Both values go out as the header holds them; nothing here computes them.
    writer->Write(header.firstFrameOffset);
    writer->Write(header.frameBlockSize);
  }
  if (HasSDField(version, kSDCameraFlagVersion)) {
    writer->Write(header.hasCamera);
  } else {
    // Such a file has no byte for the flag, so the record in memory is made to agree, and code
    // that tests hasCamera later sees a scene without a camera.
    header.hasCamera = 0;
  }
  writer->Write(header.axisMode);
  writer->Write(header.reserved);
  writer->Write(header.objectCount);
  writer->Write(header.firstFrame);
  writer->Write(header.lastFrame);
  return Result(file);
}

// SetSDObjectSizes counts these same fields, so a change here must be made there too, or the
// computed offsets no longer match the file.
int WriteSDObjectHeader(SDFile& file, const SDObjectHeader& header) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  writer->Write(header.vertexAnimated);
  writer->Write(header.colour);
  WriteText(*writer, header.name, "object name");
  if (HasSDField(file.header.version, kSDTextureVersion)) {
    WriteText(*writer, header.texturePath, "texture path");
  }
  writer->Write(header.vertexCount);
  writer->Write(header.triangleCount);
  return Result(file);
}

int WriteSDVertex(SDFile& file, const float (&vertex)[3]) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  writer->Write(vertex);
  return Result(file);
}

// Writes no count: readers take it from the object header, so the span must hold 3 * vertexCount
// floats.
int WriteSDVertices(SDFile& file, std::span<const float> vertices) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  for (float value : vertices) writer->Write(value);
  return Result(file);
}

// Takes 12 + 36 + 12 + 4 = 64 bytes, or 28 without the texture coordinates, as SDFaceSize says.
int WriteSDFace(SDFile& file, const SDFace& face) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  writer->Write(face.a);
  writer->Write(face.b);
  writer->Write(face.c);
  if (HasSDField(file.header.version, kSDTextureVersion)) writer->Write(face.uvw);
  writer->Write(face.edgeFlags);
  writer->Write(face.faceFlag);
  return Result(file);
}

int WriteSDCameraHeader(SDFile& file) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  const SDCameraHeader& camera = file.cameraHeader;
  writer->Write(camera.fieldOfView);
  writer->Write(camera.nearClip);
  writer->Write(camera.farClip);
  if (HasSDField(file.header.version, kSDCameraUpVersion)) writer->Write(camera.up);
  return Result(file);
}

int WriteSDFrameNumber(SDFile& file, std::int32_t frameNumber) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  writer->Write(frameNumber);
  return Result(file);
}

// At version 6 a record named "Box" takes 7 + 48 + 48 + 72 = 175 bytes. frameRecordSize is
// computed from the object header's name, so frame.name must have the same length for block
// offsets to hold.
int WriteSDObjectFrame(SDFile& file, const SDObjectFrame& frame) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  const float version = file.header.version;
  const bool reversed = StoresThirdComponentFirst(file.header.axisMode);
  if (HasSDField(version, kSDFrameNameVersion)) WriteText(*writer, frame.name, "frame record name");
  writer->Write(frame.matrix);
  WriteVector(*writer, frame.position, reversed);
  WriteVector(*writer, frame.rotation, reversed);
  WriteVector(*writer, frame.scale, reversed);
  WriteVector(*writer, frame.velocity, reversed);
  if (HasSDField(version, kSDDoubleVectorVersion)) {
    for (const auto& vector : frame.extra) WriteVector(*writer, vector, reversed);
  }
  return Result(file);
}

// Unlike object frame records, the camera's vectors keep their order for every axisMode.
int WriteSDCameraFrame(SDFile& file) {
  BinaryWriter* writer = WriterOf(file);
  if (writer == nullptr) return 0;
  const SDCameraFrame& camera = file.cameraFrame;
  writer->Write(camera.matrix);
  writer->Write(camera.position);
  writer->Write(camera.target);
  writer->Write(camera.up);
  if (HasSDField(file.header.version, kSDCameraUpVersion)) writer->Write(camera.roll);
  return Result(file);
}

}  // namespace hyxel
