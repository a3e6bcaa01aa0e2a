#pragma once
// Mesh frames in Python: read_mesh, the mesh object it answers, and write_mesh through the
// mesh BIN writer.

#include <pybind11/pybind11.h>

#include <string>

#include "formats/sequence_type.h"

namespace hyxel::python {

struct MeshFrame {
  std::string format;
  std::string path;
  pybind11::dict header;
  pybind11::object vertices;  // (V, 3) float32
  pybind11::object faces;     // (F, 3) int32, the kept faces in memory order
  pybind11::dict attributes;  // per-vertex values the file holds, by name
};

// Reads the mesh BIN or MD frame at `path` keeping `percent` of the faces, without the GIL
// while the file is read. Raises hyxel.FormatError with the reader's reason.
MeshFrame ReadMeshFrameAt(const std::string& path, SequenceType type, float percent);

void RegisterMeshes(pybind11::module_& module);

}  // namespace hyxel::python
