#pragma once
// Arrays handed to the writers, taken as C-ordered copies of the type the file stores, with
// errors that name the argument: TypeError for values that are no numbers, MemoryError
// with what was asked when the copy does not fit, ValueError for integers the file cannot
// hold.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <string>

namespace hyxel::python {

template <typename T>
using CArray = pybind11::array_t<T, pybind11::array::c_style | pybind11::array::forcecast>;

// `value` as a C-ordered array of T. `what` names the argument ("column \"position\"",
// "vertices") and `shape` the expected shape, for the messages.
template <typename T>
CArray<T> NumberArray(pybind11::handle value, const std::string& what, const std::string& shape);

extern template CArray<float> NumberArray<float>(pybind11::handle, const std::string&,
                                                 const std::string&);
extern template CArray<double> NumberArray<double>(pybind11::handle, const std::string&,
                                                   const std::string&);

// `value` as a C-ordered int64 array whose every element is a whole number from `low` to
// `high`: integer arrays of any width, and float arrays that hold whole numbers only.
// `element(i)` names the i-th element in C order ("column \"id\" row 3", "face 2") for
// the ValueError about the first one that is out of range or not whole; `note` is added
// to the range message.
CArray<std::int64_t> IntegerArray(pybind11::handle value, const std::string& what,
                                  const std::string& shape, std::int64_t low, std::int64_t high,
                                  const std::function<std::string(std::size_t)>& element,
                                  const std::string& note = "");

}  // namespace hyxel::python
