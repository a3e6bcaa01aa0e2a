#pragma once
// The health numbers of sequence frames in Python: the frames of a sequence on disk, and one
// frame's statistics as plain values, which `hyxel.sequence_stats` gathers into arrays (on
// threads, or on the workers of a cluster).

#include <pybind11/pybind11.h>

namespace hyxel::python {

void RegisterFrameStatistics(pybind11::module_& module);

}  // namespace hyxel::python
