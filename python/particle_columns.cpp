#include "python/particle_columns.h"

#include <pybind11/numpy.h>

#include <memory>
#include <string>

#include "formats/particles/bin_particle_columns.h"
#include "python/array_views.h"
#include "python/frame_formats.h"
#include "python/python_errors.h"

namespace hyxel::python {

namespace {

struct LoadedColumns {
  std::unique_ptr<BinParticleFile> record;
  std::vector<BinParticleColumn> columns;
};

py::dtype DtypeOf(BinScalar scalar) {
  switch (scalar) {
    case BinScalar::kInt32:
      return py::dtype::of<std::int32_t>();
    case BinScalar::kUInt16:
      return py::dtype::of<std::uint16_t>();
    case BinScalar::kInt64:
      return py::dtype::of<std::int64_t>();
    default:
      return py::dtype::of<float>();
  }
}

ParticleFrame BinColumnsFrame(const std::string& path, float percent,
                              const std::vector<std::string>& names) {
  std::vector<BinField> fields;
  for (const std::string& name : names) {
    const auto field = BinFieldOfName(name);
    if (!field) {
      std::string known;
      for (const auto& layout : BinFieldLayouts())
        known += (known.empty() ? "" : ", ") + std::string(layout.name);
      throw py::value_error("\"" + name + "\" is no particle BIN field (" + known + ")");
    }
    fields.push_back(*field);
  }
  auto loaded = std::make_shared<LoadedColumns>();
  std::string reason;
  {
    py::gil_scoped_release release;
    loaded->record = OpenBinParticleFile(path, false);
    if (loaded->record == nullptr) {
      reason = OpenFailureReason(path);
    } else if (ReadBinParticleColumns(loaded->record.get(), percent, fields, loaded->columns) !=
               1) {
      reason = loaded->record->error.empty() ? "the frame does not read" : loaded->record->error;
    } else {
      CloseBinParticleFile(loaded->record.get());
    }
  }
  if (!reason.empty()) ThrowFormatError(path, reason);
  const BinParticleFile& record = *loaded->record;
  ParticleFrame frame;
  frame.format = FormatName(SEQ_PARTICLE_BIN);
  frame.path = path;
  frame.count = record.loadedCount;
  frame.fileCount = record.particleCount;
  frame.header = BinHeaderDict(record);
  const py::capsule owner = KeepAlive(loaded);
  for (const BinParticleColumn& column : loaded->columns) {
    const BinFieldLayout& layout = BinFieldLayouts()[column.field];
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(record.loadedCount)};
    if (layout.components > 1) shape.push_back(static_cast<py::ssize_t>(layout.components));
    py::array array = column.values.empty()
                          ? py::array(DtypeOf(layout.scalar), shape)
                          : py::array(DtypeOf(layout.scalar), shape, column.values.data(), owner);
    MakeReadOnly(array);
    frame.columns[py::str(std::string(layout.name))] = array;
  }
  return frame;
}

}  // namespace

ParticleFrame ReadParticleColumnsAt(const std::string& path, SequenceType type, float percent,
                                    const std::vector<std::string>& fields) {
  if (type == SEQ_PARTICLE_BIN) return BinColumnsFrame(path, percent, fields);
  ParticleFrame frame = ReadParticleFrameAt(path, type, percent);
  py::module_ numpy = py::module_::import("numpy");
  py::dict kept;
  for (const std::string& name : fields) {
    const py::str key(name);
    if (!frame.columns.contains(key)) continue;
    py::array array = numpy.attr("ascontiguousarray")(frame.columns[key]);
    MakeReadOnly(array);
    kept[key] = array;
  }
  frame.columns = kept;
  return frame;
}

}  // namespace hyxel::python
