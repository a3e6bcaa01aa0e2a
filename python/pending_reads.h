#pragma once
// Particle frames read on a thread of the module's own while the caller goes on: a viewer
// asks for the next frame while it shows this one.

#include <pybind11/pybind11.h>

namespace hyxel::python {

void RegisterPendingReads(pybind11::module_& module);

}  // namespace hyxel::python
