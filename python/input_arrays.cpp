#include "python/input_arrays.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace hyxel::python {

namespace py = pybind11;

namespace {

// Raises a failed conversion as the module's own error: a MemoryError keeps numpy's
// account of the allocation and gains the argument's name; anything else is a value that
// is no array of numbers.
[[noreturn]] void ThrowConversionError(const py::error_already_set& failure,
                                       const std::string& what, const std::string& shape) {
  if (failure.matches(PyExc_MemoryError)) {
    PyErr_SetString(PyExc_MemoryError,
                    (what + ": " + py::str(failure.value()).cast<std::string>()).c_str());
    throw py::error_already_set();
  }
  throw py::type_error(what + " must be an array of numbers of shape " + shape);
}

// numpy.asarray(value, dtype, order="C"), which is `value` itself when it already is one.
py::array AsArray(py::handle value, py::object dtype, const std::string& what,
                  const std::string& shape) {
  try {
    return py::module_::import("numpy").attr("asarray")(value, dtype, "C");
  } catch (const py::error_already_set& failure) {
    ThrowConversionError(failure, what, shape);
  }
}

std::string Shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

[[noreturn]] void ThrowOutOfRange(const std::string& element, const std::string& value,
                                  std::int64_t low, std::int64_t high, const std::string& note) {
  throw py::value_error(element + " holds " + value + ", outside " + std::to_string(low) + " to " +
                        std::to_string(high) + note);
}

}  // namespace

template <typename T>
CArray<T> NumberArray(py::handle value, const std::string& what, const std::string& shape) {
  return CArray<T>::ensure(AsArray(value, py::dtype::of<T>(), what, shape));
}

template CArray<float> NumberArray<float>(py::handle, const std::string&, const std::string&);
template CArray<double> NumberArray<double>(py::handle, const std::string&, const std::string&);

CArray<std::int64_t> IntegerArray(py::handle value, const std::string& what,
                                  const std::string& shape, std::int64_t low, std::int64_t high,
                                  const std::function<std::string(std::size_t)>& element,
                                  const std::string& note) {
  const py::array any = AsArray(value, py::none(), what, shape);
  const char kind = any.dtype().kind();
  if (kind == 'u') {
    // Unsigned values above the int64 range would wrap when cast: compare them unsigned.
    const auto values = NumberArray<std::uint64_t>(any, what, shape);
    const std::uint64_t* v = values.data();
    for (py::ssize_t i = 0; i < values.size(); ++i) {
      if (v[i] > static_cast<std::uint64_t>(high) ||
          (low > 0 && v[i] < static_cast<std::uint64_t>(low))) {
        ThrowOutOfRange(element(static_cast<std::size_t>(i)), std::to_string(v[i]), low, high,
                        note);
      }
    }
  } else if (kind == 'f') {
    // A float converts only when it is a whole number the range holds: 1.7 is no index.
    const auto values = NumberArray<double>(any, what, shape);
    const double* v = values.data();
    const double above = std::ldexp(1.0, 63);  // the first double past int64
    for (py::ssize_t i = 0; i < values.size(); ++i) {
      if (std::isfinite(v[i]) && std::trunc(v[i]) != v[i]) {
        throw py::value_error(element(static_cast<std::size_t>(i)) + " holds " + Shown(v[i]) +
                              ", which is not a whole number");
      }
      const bool inRange =
          v[i] >= static_cast<double>(low) &&
          (high == std::numeric_limits<std::int64_t>::max() ? v[i] < above
                                                            : v[i] <= static_cast<double>(high));
      if (!inRange) {
        ThrowOutOfRange(element(static_cast<std::size_t>(i)), Shown(v[i]), low, high, note);
      }
    }
  } else if (kind != 'i' && kind != 'b') {
    throw py::type_error(what + " must be an array of integers of shape " + shape);
  }
  auto values = NumberArray<std::int64_t>(any, what, shape);
  const std::int64_t* v = values.data();
  for (py::ssize_t i = 0; i < values.size(); ++i) {
    if (v[i] < low || v[i] > high) {
      ThrowOutOfRange(element(static_cast<std::size_t>(i)), std::to_string(v[i]), low, high, note);
    }
  }
  return values;
}

}  // namespace hyxel::python
