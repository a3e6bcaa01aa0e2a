/*
 * Reads particle frames for chosen columns only and answers them as read-only, contiguous numpy
 * arrays. For a particle BIN frame, names and matrices are checked first and become plain C++
 * requests, the load then runs without the GIL, and the arrays are laid over the loaded memory.
 * Other formats are read whole, cut down to the named columns, multiplied by their matrices and
 * copied where they are strided. A failed BIN load travels as text in the loaded object and is
 * raised only once the GIL is held again.
 */
#include "python/particle_columns.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "python/arguments.h"
#include "python/array_views.h"
#include "python/frame_formats.h"
#include "python/python_errors.h"

namespace hyxel::python {

namespace {

using Matrix3 = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Anything numpy can turn into doubles is accepted, nested lists included. A value it cannot
// convert gives a null array, which must be tested before ndim and shape are asked for.
Matrix3 TransformMatrix(const std::string& name, py::handle value) {
  auto m = Matrix3::ensure(value);
  if (!m || m.ndim() != 2 || m.shape(0) != 3 || m.shape(1) != 3) {
    PyErr_Clear();
    throw py::value_error("the transform of \"" + name + "\" must be a 3x3 matrix");
  }
  return m;
}

// Scalar kinds without a case of their own are answered as float.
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

// A (n, 3) column times a 3x3 matrix, in doubles, into a new contiguous array of the
// column's own type, without the GIL; zero terms are left out, as the BIN columns do.
template <typename T>
py::array TurnedColumn(const py::array& column, const Matrix3& m) {
  const py::ssize_t n = column.shape(0);
  py::array_t<T> out({n, py::ssize_t{3}});
  const auto* in = static_cast<const std::byte*>(column.data());
  const py::ssize_t rowStride = column.strides(0), componentStride = column.strides(1);
  T* to = out.mutable_data();
  // The matrix is copied to plain doubles while the GIL is held, so the loop below works on raw
  // memory alone.
  double rows[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rows[r][c] = m.at(r, c);
  }
  {
    py::gil_scoped_release release;
    for (py::ssize_t i = 0; i < n; ++i) {
      double v[3];
      for (int k = 0; k < 3; ++k) {
        T value;
        // The value is copied out bytewise because strides can place it at an address not aligned
        // for T.
        std::memcpy(&value, in + i * rowStride + k * componentStride, sizeof value);
        v[k] = static_cast<double>(value);
      }
      double turned[3];
      MultiplyLeavingOutZeros(rows, v, turned);
      // Component r is the sum of rows[r][k] * v[k], narrowed back to T. The output has no gaps,
      // so particle 2 fills values 6 to 8.
      for (int r = 0; r < 3; ++r) to[i * 3 + r] = static_cast<T>(turned[r]);
    }
  }
  return out;
}

// A contiguous copy of a strided 1-D or 2-D column, made without the GIL (the column itself
// when it is contiguous already).
py::array ContiguousColumn(const py::array& column) {
  if (column.flags() & py::array::c_style) return column;
  std::vector<py::ssize_t> shape(column.shape(), column.shape() + column.ndim());
  py::array out(column.dtype(), shape);
  const auto* in = static_cast<const std::byte*>(column.data());
  auto* to = static_cast<std::byte*>(out.mutable_data());
  const auto itemSize = static_cast<std::size_t>(column.itemsize());
  const py::ssize_t rows = column.shape(0);
  const py::ssize_t width = column.ndim() == 2 ? column.shape(1) : 1;
  const py::ssize_t rowStride = column.strides(0);
  const py::ssize_t itemStride = column.ndim() == 2 ? column.strides(1) : 0;
  // Declared after `out`, so the GIL is taken back before any Python object of this function is
  // released.
  py::gil_scoped_release release;
  for (py::ssize_t i = 0; i < rows; ++i) {
    for (py::ssize_t k = 0; k < width; ++k) {
      // The source is addressed by strides while `to` just moves on, which gives row order. With
      // 4-byte items, width 3, rowStride 100 and itemStride 4, item (2, 1) is read at byte 204 and
      // written at byte 28.
      std::memcpy(to, in + i * rowStride + k * itemStride, itemSize);
      to += itemSize;
    }
  }
  return out;
}

}  // namespace

std::vector<BinColumnRequest> BinColumnRequests(const std::vector<std::string>& names,
                                                const ColumnTransforms& transforms) {
  std::vector<BinColumnRequest> requests;
  for (const std::string& name : names) {
    const auto field = BinFieldOfName(name);
    if (!field) {
      std::string known;
      for (const auto& layout : BinFieldLayouts()) {
        known += (known.empty() ? "" : ", ") + std::string(layout.name);
      }
      throw py::value_error("\"" + name + "\" is no particle BIN field (" + known + ")");
    }
    // Requests follow the order of `names` and start without a matrix; the loop over the
    // transforms fills those in.
    requests.push_back({*field, std::nullopt});
  }
  if (!transforms) return requests;
  for (const auto& [key, value] : *transforms) {
    const std::string name = py::str(key);
    auto it = std::find_if(requests.begin(), requests.end(), [&name](const BinColumnRequest& r) {
      return BinFieldLayouts()[r.field].name == name;
    });
    if (it == requests.end() || BinFieldLayouts()[it->field].components != 3) {
      throw py::value_error("a transform of \"" + name +
                            "\" needs it among the fields, and a vector field");
    }
    const auto m = TransformMatrix(name, value);
    std::array<std::array<float, 3>, 3> rows{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<float>(m.at(r, c));
    }
    // Narrowed to float here, so the request holds no Python object and can be used without the
    // GIL.
    it->matrix = rows;
  }
  return requests;
}

std::shared_ptr<LoadedBinColumns> LoadBinColumns(const std::string& path, float percent,
                                                 const std::vector<BinColumnRequest>& fields) {
  auto loaded = std::make_shared<LoadedBinColumns>();
  // A FIFO would block the open; this may run on a reading thread, so nothing is raised.
  if (loaded->reason = SpecialFileProblem(path); !loaded->reason.empty()) return loaded;
  loaded->record = OpenBinParticleFile(path, false);
  if (loaded->record == nullptr) {
    loaded->reason = OpenFailureReason(path);
  } else if (ReadBinParticleColumns(loaded->record.get(), percent, fields, loaded->columns) != 1) {
    // A reason that is not empty is the only sign of failure BinColumnsFrame looks at, so a read
    // that fails without a text needs one here.
    loaded->reason =
        loaded->record->error.empty() ? "the frame does not read" : loaded->record->error;
  } else {
    // The record object stays in `loaded` after the close, since BinColumnsFrame still takes the
    // counts and header from it.
    CloseBinParticleFile(loaded->record.get());
  }
  return loaded;
}

ParticleFrame BinColumnsFrame(const std::string& path, std::shared_ptr<LoadedBinColumns> loaded) {
  // Must come before the record is used, which is null when the open failed.
  if (!loaded->reason.empty()) ThrowFormatError(path, loaded->reason);
  const BinParticleFile& record = *loaded->record;
  ParticleFrame frame;
  frame.format = FormatName(SEQ_PARTICLE_BIN);
  frame.path = path;
  frame.count = record.loadedCount;
  frame.fileCount = record.particleCount;
  frame.header = BinHeaderDict(record);
  const py::capsule owner = KeepAlive(loaded);
  for (const BinParticleColumn& column : loaded->columns.columns) {
    const BinFieldLayout& layout = BinFieldLayouts()[column.field];
    // One-component fields become (n,) and the others (n, components): three components over 1000
    // loaded particles give (1000, 3).
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(record.loadedCount)};
    if (layout.components > 1) shape.push_back(static_cast<py::ssize_t>(layout.components));
    // With `owner` as its base the array shares the loaded memory instead of copying it. An empty
    // column has nothing to share and gets an array of its own.
    py::array array = column.values.empty()
                          ? py::array(DtypeOf(layout.scalar), shape)
                          : py::array(DtypeOf(layout.scalar), shape, column.values.data(), owner);
    MakeReadOnly(array);
    frame.columns[py::str(std::string(layout.name))] = array;
  }
  return frame;
}

ParticleFrame ReadParticleColumnsAt(const std::string& path, SequenceType type, float percent,
                                    const std::vector<std::string>& fields,
                                    const ColumnTransforms& transforms) {
  if (type == SEQ_PARTICLE_BIN) {
    // Done before the GIL is released, as it reads Python objects, and before the file is opened,
    // so a wrong name costs no read.
    const std::vector<BinColumnRequest> chosen = BinColumnRequests(fields, transforms);
    std::shared_ptr<LoadedBinColumns> loaded;
    {
      py::gil_scoped_release release;
      loaded = LoadBinColumns(path, percent, chosen);
    }
    return BinColumnsFrame(path, std::move(loaded));
  }
  ParticleFrame frame = ReadParticleFrameAt(path, type, percent);
  py::dict kept;
  for (const std::string& name : fields) {
    const py::str key(name);
    // A name the frame does not hold is passed over here, while the BIN branch raises for it.
    if (frame.columns.contains(key)) kept[key] = frame.columns[key];
  }
  if (transforms) {
    for (const auto& [key, value] : *transforms) {
      const std::string name = py::str(key);
      const py::array column = kept.contains(key) ? py::array(kept[key]) : py::array();
      if (!kept.contains(key) || column.ndim() != 2 || column.shape(1) != 3) {
        throw py::value_error("a transform of \"" + name +
                              "\" needs it among the fields, and a vector field");
      }
      const Matrix3 matrix = TransformMatrix(name, value);
      if (column.dtype().kind() != 'f' || (column.itemsize() != 4 && column.itemsize() != 8)) {
        throw py::value_error("a transform of \"" + name + "\" needs a vector of floats");
      }
      // The stored array is replaced by a new one; the particles of the record stay as they were
      // read.
      kept[key] = column.itemsize() == 8 ? TurnedColumn<double>(column, matrix)
                                         : TurnedColumn<float>(column, matrix);
    }
  }
  // Only values of existing keys are replaced, so the dict keeps its size and the iteration stays
  // valid. Turned columns are contiguous already and pass through without a second copy.
  for (const auto& [key, value] : kept) {
    py::array array = ContiguousColumn(py::array::ensure(value));
    MakeReadOnly(array);
    kept[key] = array;
  }
  // Drops the dict of all columns, and with it the views that were not asked for.
  frame.columns = kept;
  return frame;
}

}  // namespace hyxel::python
