#pragma once
// Frame sequences in Python: the range around a picked file, its file names, and the frame
// that plays at a host frame through the sequence's time mapping.

#include <pybind11/pybind11.h>

namespace hyxel::python {

void RegisterSequences(pybind11::module_& module);

}  // namespace hyxel::python
