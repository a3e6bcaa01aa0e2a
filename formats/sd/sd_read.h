#pragma once
// The read primitives of SD files. Each reads one record at the current position of a file
// opened for reading, by the version rules of the header read first, and answers 1, or 0
// with `error` set (a short read, or a count or length that the rest of the file cannot
// hold; nothing is allocated for such a count).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/sd/sd_file.h"

namespace hyxel {

// Reads the header into file.header; hasCamera is 0 below version 2.
int ReadSDHeader(SDFile& file);

// Reads one object header into `header` (the file's scratch header or a caller's) and
// computes its derived sizes. Checks that its geometry fits in the rest of the file.
int ReadSDObjectHeader(SDFile& file, SDObjectHeader& header);

// Skips the vertices and faces that follow an object header.
int SkipSDGeometry(SDFile& file, const SDObjectHeader& header);

// After the header, reads every object header, skipping the geometry; the file is then at
// the camera header (or the first frame block).
int ReadSDObjectHeaders(SDFile& file, std::vector<SDObjectHeader>& objects);

// Reads one face into file.face; texture coordinates stay zero below version 3.
int ReadSDFace(SDFile& file);
// Reads one vertex (three floats) into file.vertex.
int ReadSDVertex(SDFile& file);
// Reads `count` vertices into `vertices` (3 floats each), resizing it.
int ReadSDVertices(SDFile& file, std::int32_t count, std::vector<float>& vertices);

int ReadSDCameraHeader(SDFile& file);
// Reads a camera frame record into file.cameraFrame, swapping rows 1 and 3 for axisMode 3.
int ReadSDCameraFrame(SDFile& file);

// Reads an object frame record into `frame`, its vectors back in x, y, z order.
int ReadSDObjectFrame(SDFile& file, SDObjectFrame& frame);

// Reads the number at the start of a frame block into file.frameNumber.
int ReadSDFrameNumber(SDFile& file);

// Reads a whole frame block: its number (also kept in file.frameNumber), every object's
// record and vertices, and the camera record when the file has a camera.
int ReadSDFrameBlock(SDFile& file, std::span<const SDObjectHeader> objects, SDFrameBlock& block);

// Reads the header from the current position (the start of the file), then the object
// headers, and answers the index of the first object whose non-empty name equals `name`
// byte for byte; -1 when none does or the file is bad (`error` then says why).
int FindSDObject(SDFile& file, std::string_view name);

}  // namespace hyxel
