#pragma once
// SD scenes in Python: read_scene, and any frame of the scene read from its block.

#include <pybind11/pybind11.h>

namespace hyxel::python {

void RegisterScenes(pybind11::module_& module);

}  // namespace hyxel::python
