#pragma once
// Reading a whole frame block in one piece: when the block lies in the file, it is taken
// from the reader with one bounds check and decoded from memory, without a check or a call
// per field. A block that does not fit, or whose records are not as the object headers say,
// is left to the field-by-field readers, which find the exact reason.

#include <cstdint>
#include <span>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_records.h"

namespace hyxel {

// At the start of a frame block, reads it whole: the number into file.frameNumber, the
// object records into `frames` and the vertices of vertex-animated objects into `vertices`
// (one entry per object; rigid objects' entries are emptied), and with a camera its record
// into file.cameraFrame. False, with the reader where it was and no error set, when the
// block is too large to take in one piece, runs past the end of the file, or holds a frame
// record name of another length than its object's: the caller then reads it field by field.
bool TakeSDFrameBlock(SDFile& file, std::span<const SDObjectHeader> objects,
                      std::span<SDObjectFrame> frames, std::span<std::vector<float>> vertices);

}  // namespace hyxel
