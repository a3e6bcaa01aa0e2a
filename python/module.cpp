// `hyxel._hyxel`, the compiled part of the `hyxel` Python package: particle, mesh and scene
// caches read into numpy arrays, frame sequences, and the particle and mesh BIN writers.

#include <pybind11/pybind11.h>

#include "python/frame_statistics.h"
#include "python/meshes.h"
#include "python/particle_frames.h"
#include "python/pending_reads.h"
#include "python/python_errors.h"
#include "python/scenes.h"
#include "python/sequences.h"

PYBIND11_MODULE(_hyxel, module) {
  module.doc() =
      "Hyxel caches from Python: read_particles, read_mesh, read_scene, Sequence, "
      "write_particles, write_mesh.";
  module.attr("__version__") = HYXEL_VERSION;
  hyxel::python::RegisterErrors(module);
  hyxel::python::RegisterParticleFrames(module);
  hyxel::python::RegisterPendingReads(module);
  hyxel::python::RegisterMeshes(module);
  hyxel::python::RegisterScenes(module);
  hyxel::python::RegisterSequences(module);
  hyxel::python::RegisterFrameStatistics(module);
}
