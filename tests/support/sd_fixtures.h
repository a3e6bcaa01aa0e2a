#pragma once
// SD scene files built in code: a description of the objects and frames, written through
// the format's writers, with every stored value derived from where it is stored so that a
// reader's result can be checked anywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/sd/sd_records.h"

namespace hyxel::testing {

struct SDFixtureObject {
  std::string name;
  std::uint8_t vertexAnimated = 0;
  std::int32_t vertexCount = 3;
  std::int32_t triangleCount = 1;
  std::string texturePath;
};

struct SDFixture {
  float version = 6.0f;
  std::int32_t axisMode = 6;
  bool camera = false;
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 2;
  std::vector<SDFixtureObject> objects;
};

// The records the fixture stores for frame block `k` (0 for the first block).
SDObjectFrame SDFixtureObjectFrame(const SDFixture& fixture, std::size_t object, std::int32_t k);
std::vector<float> SDFixtureVertices(const SDFixture& fixture, std::size_t object, std::int32_t k);
SDCameraFrame SDFixtureCameraFrame(std::int32_t k);
SDCameraHeader SDFixtureCameraHeader();
// Vertex i (3 floats) and face i of an object's static geometry.
std::vector<float> SDFixtureGeometryVertices(std::size_t object, std::int32_t vertexCount);
SDFace SDFixtureFace(std::size_t object, std::int32_t i, std::int32_t vertexCount);

// Writes the scene to `path`; throws when it cannot be written.
void WriteSDFixture(const std::string& path, const SDFixture& fixture);

}  // namespace hyxel::testing
