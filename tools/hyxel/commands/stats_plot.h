#pragma once
// The picture of a sequence's health (`hyxel stats --plot`, `hyxel demo`): drawn with
// matplotlib by the Python package's `python3 -m hyxel.stats`, which reads the `--json`
// document. Nothing of this runs unless a picture is asked for.

#include <string>

#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

// Draws `document` (as `hyxel stats --json` prints it) into the PNG `out`. False with
// `error` saying what is missing (Python, the hyxel module, matplotlib) or what failed.
bool WriteHealthPlot(const Json& document, const std::string& out, std::string& error);

}  // namespace hyxel::tool
