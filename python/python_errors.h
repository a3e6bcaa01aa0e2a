#pragma once
// The failures the module raises: a reader's reason as hyxel.FormatError, a writer's as
// OSError, both naming the file.

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

namespace hyxel::python {

// Raised in Python as hyxel.FormatError.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<path>: <reason>", raised as hyxel.FormatError.
[[noreturn]] void ThrowFormatError(const std::string& path, const std::string& reason);
// "<path>: <reason>", raised as OSError.
[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& reason);

// Why the file at `path` did not open: the system's reason when there is one.
std::string OpenFailureReason(const std::string& path);

void RegisterErrors(pybind11::module_& module);

}  // namespace hyxel::python
