/*
 * Clears numpy's writeable flag on an array and packs three floats into a tuple.
 */
#include "python/array_views.h"

namespace hyxel::python {

void MakeReadOnly(py::array& array) {
  array.attr("flags").attr("writeable") = false;
}

py::tuple Triple(const float (&values)[3]) {
  return py::make_tuple(values[0], values[1], values[2]);
}

}  // namespace hyxel::python
