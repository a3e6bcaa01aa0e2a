/*
 * Gives Python the health numbers of one frame and the list of frames a sequence has on disk. Both
 * entry points settle the format first, do their file work with the GIL released, and then build
 * plain dicts. The work reports failure through an empty optional and an error string, because a
 * Python exception may be raised only once the lock is held again.
 */
#include "python/frame_statistics.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "python/frame_formats.h"
#include "python/python_errors.h"
#include "sequences/frame_statistics.h"
#include "sequences/frames_on_disk.h"

namespace hyxel::python {

namespace py = pybind11;

namespace {

py::tuple RangeTuple(const ValueRange& r) {
  return py::make_tuple(r.min, r.max, r.mean, r.nonFinite);
}

// One frame's numbers as a dict of plain values: small to send back from a worker.
py::dict StatisticsDict(const FrameStatistics& s) {
  py::dict fields;
  // Keyed by field name: if two fields shared a name, the later one would replace the earlier.
  for (const FieldStatistics& f : s.fields) fields[py::str(f.name)] = RangeTuple(f.range);
  py::dict d;
  d["count"] = s.count;
  d["faces"] = s.faces;
  d["bounds_min"] = py::make_tuple(s.boundsMin[0], s.boundsMin[1], s.boundsMin[2]);
  d["bounds_max"] = py::make_tuple(s.boundsMax[0], s.boundsMax[1], s.boundsMax[2]);
  d["non_finite_positions"] = s.nonFinitePositions;
  d["has_velocity"] = s.hasVelocity;
  d["speed"] = RangeTuple(s.speed);
  d["non_finite_velocities"] = s.nonFiniteVelocities;
  d["repeated_ids"] = s.repeatedIds;
  d["fields"] = fields;
  return d;
}

// `format` has no default here, so DetectFrameFormat goes by the name alone and does not open the
// file. A missing file therefore first matters inside ReadFrameStatistics, whose `error` becomes
// the FormatError.
py::dict FrameStatisticsOf(const std::string& path, const std::string& format) {
  const SequenceType type = DetectFrameFormat(path, format);
  std::optional<FrameStatistics> statistics;
  std::string error;
  {
    // Nothing in this scope may touch a Python object; the dict is built after the closing brace
    // has taken the GIL back.
    py::gil_scoped_release release;
    statistics = ReadFrameStatistics(path, type, error);
  }
  if (!statistics) ThrowFormatError(path, error);
  return StatisticsDict(*statistics);
}

py::dict SequenceFramesOf(const std::string& path, const std::optional<std::string>& format) {
  // Without a `format` the file at `path` itself must open, since its magic is read; a given name
  // skips that step.
  const SequenceType type = DetectFrameFormat(path, format, false);
  if (!IsParticleFormat(type) && !IsMeshFormat(type)) {
    ThrowFormatError(path, "not a particle or mesh frame");
  }
  std::string error;
  std::optional<FramesOnDisk> disk;
  {
    py::gil_scoped_release release;
    disk = ScanFramesOnDisk(path, error);
  }
  if (!disk) ThrowFormatError(path, "cannot list its folder: " + error);
  py::list frames;
  for (const auto& [frame, file] : disk->files) frames.append(py::make_tuple(frame, file));
  py::list missing;
  for (const auto& [first, last] : disk->MissingRuns()) missing.append(py::make_tuple(first, last));
  py::dict d;
  // This is the format settled for `path`; nothing here compares it with the other files listed.
  d["format"] = std::string(FormatName(type));
  d["folder"] = disk->folder;
  d["prefix"] = disk->prefix;
  d["frames"] = frames;
  d["missing"] = missing;
  return d;
}

}  // namespace

void RegisterFrameStatistics(py::module_& module) {
  module.def("frame_statistics", &FrameStatisticsOf, py::arg("path"), py::arg("format"),
             "The health numbers of one frame file read whole as `format`: a dict of count, "
             "faces, bounds_min, bounds_max, non_finite_positions, has_velocity, speed and each "
             "of fields as (min, max, mean, non_finite), non_finite_velocities, repeated_ids "
             "(-1 without ids). Raises FormatError naming the file when it does not read.");
  module.def("sequence_frames", &SequenceFramesOf, py::arg("path"), py::arg("format") = py::none(),
             "The frame files on disk of the sequence `path` belongs to: a dict of format, "
             "folder, prefix, frames as (frame, path) and missing as inclusive (first, last) "
             "runs.");
}

}  // namespace hyxel::python
