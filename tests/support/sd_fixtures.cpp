// Writing the SD scene files that tests build in code.

#include "tests/support/sd_fixtures.h"

#include <stdexcept>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_version.h"
#include "formats/sd/sd_write.h"

namespace hyxel::testing {

namespace {

// Writes a whole SD scene through the format's writers, with numbers computed from the frame
// block, the object and the slot in the record: block 2, object 1, slot 5 holds 2105. Tests call
// the same SDFixture functions to get the values they expect. WriteSDFixture sizes the objects
// first, since the header stores the offset of the first frame and the size of a block. Objects
// with their static geometry follow, then the camera header, then one block per frame. A writer
// that returns 0 ends the work with an exception.
float Value(std::int32_t k, std::size_t object, int slot) {
  return static_cast<float>(k) * 1000.0f + static_cast<float>(object) * 100.0f +
         static_cast<float>(slot);
}

// The file comes by reference, so its error text is read after the write in the first argument has
// run.
void Check(int ok, const SDFile& file) {
  if (!ok) throw std::runtime_error("cannot write the SD fixture: " + file.error);
}

}  // namespace

SDObjectFrame SDFixtureObjectFrame(const SDFixture& fixture, std::size_t object, std::int32_t k) {
  SDObjectFrame frame;
  frame.name = fixture.objects[object].name;
  // One slot counter runs through the matrix, the vectors and the extra values, so reordering
  // these loops changes every expected number after that point.
  int slot = 0;
  for (float& value : frame.matrix) value = Value(k, object, slot++);
  for (float* vector : {frame.position, frame.rotation, frame.scale, frame.velocity}) {
    for (int i = 0; i < 3; ++i) vector[i] = Value(k, object, slot++);
  }
  for (auto& vector : frame.extra) {
    // The added half sets the doubles apart from the float fields, which hold whole numbers.
    for (double& value : vector) value = Value(k, object, slot++) + 0.5;
  }
  return frame;
}

std::vector<float> SDFixtureVertices(const SDFixture& fixture, std::size_t object, std::int32_t k) {
  std::vector<float> vertices(3 * static_cast<std::size_t>(fixture.objects[object].vertexCount));
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Starts at slot 50 and goes up in quarters: block 2 of object 1 holds 2150, 2150.25, 2150.5
    // and so on.
    vertices[i] = Value(k, object, 50) + static_cast<float>(i) * 0.25f;
  }
  return vertices;
}

SDCameraFrame SDFixtureCameraFrame(std::int32_t k) {
  SDCameraFrame camera;
  int slot = 0;
  // The camera takes 99 as its object number, so its first value in block 0 is 9900.
  for (float& value : camera.matrix) value = Value(k, 99, slot++);
  for (float* vector : {camera.position, camera.target, camera.up}) {
    for (int i = 0; i < 3; ++i) vector[i] = Value(k, 99, slot++);
  }
  camera.roll = Value(k, 99, slot);
  return camera;
}

SDCameraHeader SDFixtureCameraHeader() {
  return {0.75f, 0.0001f, 10000.0f, {0.0f, 1.0f, 0.0f}};
}

std::vector<float> SDFixtureGeometryVertices(std::size_t object, std::int32_t vertexCount) {
  std::vector<float> vertices(3 * static_cast<std::size_t>(vertexCount));
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // No block number goes in, as this geometry is stored once per object: object 2 gives 2, 2.5,
    // 3.
    vertices[i] = static_cast<float>(object) + static_cast<float>(i) * 0.5f;
  }
  return vertices;
}

SDFace SDFixtureFace(std::size_t object, std::int32_t i, std::int32_t vertexCount) {
  SDFace face;
  // Corners wrap round, so face 3 of 4 vertices is (3, 0, 1). vertexCount must be above zero.
  face.a = i % vertexCount;
  face.b = (i + 1) % vertexCount;
  face.c = (i + 2) % vertexCount;
  // The coordinates depend on the object and the corner slot only; faces of one object share them.
  for (int j = 0; j < 9; ++j) face.uvw[j] = static_cast<float>(object) * 0.1f + 0.01f * j;
  return face;
}

void WriteSDFixture(const std::string& path, const SDFixture& fixture) {
  std::string error;
  std::unique_ptr<SDFile> file = OpenSDFile(path, true, &error);
  if (file == nullptr) throw std::runtime_error("cannot create " + path + ": " + error);
  SDHeader& header = file->header;
  header.sceneName = "fixture scene";
  header.version = fixture.version;
  header.hasCamera = fixture.camera ? 1 : 0;
  header.axisMode = fixture.axisMode;
  header.objectCount = static_cast<std::int32_t>(fixture.objects.size());
  header.firstFrame = fixture.firstFrame;
  header.lastFrame = fixture.lastFrame;
  // The offsets as the exporter computes them, 176 counted once per block.
  std::vector<SDObjectHeader> objects;
  std::int64_t firstFrameOffset = 83 + (fixture.camera ? 24 : 0);
  // Each object adds its name length, and 12 bytes per vertex when animated. Two still objects
  // named "a" and "bc" without a camera give 176 + 1 + 2 = 179.
  std::int64_t frameBlockSize = 176 + (fixture.camera ? 104 : 0);
  for (std::size_t i = 0; i < fixture.objects.size(); ++i) {
    const SDFixtureObject& source = fixture.objects[i];
    SDObjectHeader object;
    object.vertexAnimated = source.vertexAnimated;
    object.colour[0] = 0.25f * static_cast<float>(i);
    object.name = source.name;
    object.texturePath = source.texturePath;
    object.vertexCount = source.vertexCount;
    object.triangleCount = source.triangleCount;
    // Runs once the name, path and counts are set, and fills the two sizes added next. They are
    // taken for kSDWriteVersion, whatever version the fixture asks for.
    SetSDObjectSizes(object, kSDWriteVersion);
    firstFrameOffset += object.headerSize + object.geometrySize;
    frameBlockSize += static_cast<std::int64_t>(object.name.size()) +
                      (IsVertexAnimated(object) ? 12 * std::int64_t{object.vertexCount} : 0);
    // The move comes last because the sums above still read the object's name and sizes.
    objects.push_back(std::move(object));
  }
  header.firstFrameOffset = static_cast<std::int32_t>(firstFrameOffset);
  header.frameBlockSize = static_cast<std::int32_t>(frameBlockSize);
  Check(WriteSDHeader(*file), *file);
  // Read from the header after it is written, not from fixture.camera, so the camera header and
  // the camera frames are written or left out together.
  const bool camera = header.hasCamera != 0;  // files before version 2 have none
  for (std::size_t i = 0; i < objects.size(); ++i) {
    Check(WriteSDObjectHeader(*file, objects[i]), *file);
    Check(WriteSDVertices(*file, SDFixtureGeometryVertices(i, objects[i].vertexCount)), *file);
    for (std::int32_t t = 0; t < objects[i].triangleCount; ++t) {
      Check(WriteSDFace(*file, SDFixtureFace(i, t, objects[i].vertexCount)), *file);
    }
  }
  if (camera) {
    file->cameraHeader = SDFixtureCameraHeader();
    Check(WriteSDCameraHeader(*file), *file);
  }
  // The last frame is included: 0 to 2 gives three blocks. Values follow k, while the stored
  // number is firstFrame + k.
  for (std::int32_t k = 0; k <= fixture.lastFrame - fixture.firstFrame; ++k) {
    Check(WriteSDFrameNumber(*file, fixture.firstFrame + k), *file);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      Check(WriteSDObjectFrame(*file, SDFixtureObjectFrame(fixture, i, k)), *file);
      // Still objects store no vertices here, which matches the 12 bytes per vertex left out of
      // the block size.
      if (IsVertexAnimated(objects[i])) {
        Check(WriteSDVertices(*file, SDFixtureVertices(fixture, i, k)), *file);
      }
    }
    if (camera) {
      file->cameraFrame = SDFixtureCameraFrame(k);
      Check(WriteSDCameraFrame(*file), *file);
    }
  }
  // Closing is checked too, so an error that shows up only then still fails the test.
  Check(CloseSDFileStream(*file), *file);
}

}  // namespace hyxel::testing
