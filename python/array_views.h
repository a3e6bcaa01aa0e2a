#pragma once
// numpy arrays over a frame's own memory. The arrays hold a reference to an owner that
// keeps the frame's records alive, so an array outlives the frame object that made it;
// they are read-only, because several arrays and later reads share that memory.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace hyxel::python {

namespace py = pybind11;

// A Python object that keeps `data` alive until the last array based on it goes.
template <typename T>
py::capsule KeepAlive(std::shared_ptr<T> data) {
  // The capsule takes ownership of the holder and deletes it when Python frees it.
  auto* holder = new std::shared_ptr<const void>(std::move(data));
  return py::capsule(
      holder, [](void* pointer) { delete static_cast<std::shared_ptr<const void>*>(pointer); });
}

void MakeReadOnly(py::array& array);

// `count` elements of `components` values of type Scalar (a 1-D array when components is
// 0), the first at `first`, one element every `stride` bytes.
template <typename Scalar>
py::array StridedView(const py::capsule& owner, const void* first, std::size_t count,
                      std::size_t stride, std::size_t components = 0) {
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(count)};
  std::vector<py::ssize_t> strides{static_cast<py::ssize_t>(stride)};
  if (components > 0) {
    shape.push_back(static_cast<py::ssize_t>(components));
    strides.push_back(static_cast<py::ssize_t>(sizeof(Scalar)));
  }
  py::array array;
  if (count == 0 || first == nullptr) {
    shape[0] = 0;
    array = py::array(py::dtype::of<Scalar>(), shape);
  } else {
    array = py::array(py::dtype::of<Scalar>(), shape, strides, static_cast<const Scalar*>(first),
                      owner);
  }
  MakeReadOnly(array);
  return array;
}

// The field at byte `offset` of every record of `records` (offsetof(Record, field)).
template <typename Scalar, typename Record>
py::array FieldView(const py::capsule& owner, const std::vector<Record>& records,
                    std::size_t offset, std::size_t components = 0) {
  const void* first =
      records.empty() ? nullptr : reinterpret_cast<const std::byte*>(records.data()) + offset;
  return StridedView<Scalar>(owner, first, records.size(), sizeof(Record), components);
}

// The member `member` of every record, of the member's own scalar type: a 1-D array for a
// scalar member, (n, N) for an array of N.
template <typename Record, typename Member>
py::array MemberView(const py::capsule& owner, const std::vector<Record>& records,
                     Member Record::*member) {
  using Scalar = std::remove_all_extents_t<Member>;
  constexpr std::size_t components = std::is_array_v<Member> ? std::extent_v<Member> : 0;
  static const Record probe{};
  const auto offset =
      static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&(probe.*member)) -
                               reinterpret_cast<const std::byte*>(&probe));
  return FieldView<Scalar>(owner, records, offset, components);
}

// Three floats as a tuple, for header fields.
py::tuple Triple(const float (&values)[3]);

}  // namespace hyxel::python
