#pragma once
// `hyxel info --sequence` and `hyxel check --sequence`: the frame sequence that one picked
// file belongs to.

#include <string>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Prints the sequence found from `picked`: folder, prefix, frame digits, range and the
// names of its first and last frame. Answers the exit code.
int ShowSequence(const std::string& picked, bool json);

// Reads every frame of the sequence of `picked` as the picked file's format and reports
// each bad or missing one, with a progress bar when stderr is a terminal. Answers the
// number of bad frames, or -1 when the sequence itself cannot be found.
int CheckSequence(const std::string& picked, const InspectOptions& options);

}  // namespace hyxel::tool
