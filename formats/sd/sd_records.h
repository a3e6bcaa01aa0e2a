#pragma once
// The records of an SD scene file: a header, one header and its static geometry per object,
// an optional camera header, then one frame block per frame holding every object's transform
// (and, for vertex-animated objects, every vertex) and the camera's record.
//
// The in-memory records hold the file fields; vectors of object frame records are kept in
// x, y, z order whatever component order the file stores them in.

#include <cstdint>
#include <string>
#include <vector>

namespace hyxel {

struct SDHeader {
  std::string sceneName;  // 30-byte field: at most 29 bytes and a terminator
  float version = 6.0f;
  std::int32_t firstFrameOffset = 0;  // version >= 5; readers compute it themselves
  std::int32_t frameBlockSize = 0;    // version >= 5; readers ignore it
  std::uint8_t hasCamera = 0;         // version >= 2; older files have no camera
  std::int32_t axisMode = 6;
  std::int32_t reserved[6] = {};
  std::int32_t objectCount = 0;
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = -1;
};

struct SDObjectHeader {
  // Exactly 1: every frame block carries the object's vertex positions ("vertex" mode);
  // any other value: the object moves rigidly by its matrix ("matrix" mode).
  std::uint8_t vertexAnimated = 0;
  float colour[3] = {};
  std::string name;
  std::string texturePath;  // version >= 3
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;

  // Derived when the header is read (and by SetSDObjectSizes), in bytes of this file's
  // version: the header itself, the vertices and faces after it, and this object's part of
  // every frame block.
  std::int64_t headerSize = 0;
  std::int64_t geometrySize = 0;
  std::int64_t frameRecordSize = 0;
};

inline bool IsVertexAnimated(const SDObjectHeader& header) {
  return header.vertexAnimated == 1;
}

// A default face has zero texture coordinates and the flags the writer always stores.
struct SDFace {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  float uvw[9] = {};  // version >= 3: (u, v, w) of corner a, then b, then c
  std::int32_t edgeFlags[3] = {1, 1, 1};
  std::int32_t faceFlag = 1;
};

struct SDCameraHeader {
  float fieldOfView = 0.0f;  // horizontal, radians
  float nearClip = 0.0f;
  float farClip = 0.0f;
  float up[3] = {};  // version >= 6
};

struct SDObjectFrame {
  std::string name;       // version >= 5
  float matrix[12] = {};  // X axis, Y axis, Z axis, offset
  float position[3] = {};
  float rotation[3] = {};
  float scale[3] = {};
  float velocity[3] = {};
  double extra[3][3] = {};  // version >= 4
};

struct SDCameraFrame {
  float matrix[16] = {};  // four rows of four
  float position[3] = {};
  float target[3] = {};
  float up[3] = {};
  float roll = 0.0f;  // version >= 6
};

// One frame block read in full, for sequential reading.
struct SDFrameBlock {
  std::int32_t frameNumber = -1;
  std::vector<SDObjectFrame> objects;        // one per object, in header order
  std::vector<std::vector<float>> vertices;  // 3 floats per vertex; empty for rigid objects
  bool hasCamera = false;
  SDCameraFrame camera;
};

}  // namespace hyxel
