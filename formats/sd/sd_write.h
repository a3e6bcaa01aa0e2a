#pragma once
// The write primitives of SD files. Each writes one record at the end of a file opened for
// writing, by the version rules of file.header.version (the exporter sets 6.0), and answers
// 1, or 0 with `error` set once any write has failed. Writes are buffered: a failure of the
// disk may show only when CloseSDFileStream flushes, which also answers 0 then.

#include <cstdint>
#include <span>

#include "formats/sd/sd_file.h"

namespace hyxel {

// Writes file.header; below version 2 its hasCamera becomes 0. The scene name is cut to
// 29 bytes.
int WriteSDHeader(SDFile& file);
int WriteSDObjectHeader(SDFile& file, const SDObjectHeader& header);
int WriteSDVertex(SDFile& file, const float (&vertex)[3]);
// Writes vertices given as 3 floats each.
int WriteSDVertices(SDFile& file, std::span<const float> vertices);
int WriteSDFace(SDFile& file, const SDFace& face);
int WriteSDCameraHeader(SDFile& file);
int WriteSDFrameNumber(SDFile& file, std::int32_t frameNumber);
// Writes an object frame record, its vectors third component first when the header's
// axisMode says so (always, for the axisMode 6 the exporter writes).
int WriteSDObjectFrame(SDFile& file, const SDObjectFrame& frame);
int WriteSDCameraFrame(SDFile& file);

}  // namespace hyxel
