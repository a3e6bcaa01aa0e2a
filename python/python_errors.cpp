/*
 * Raises the module's failures with the path in front of the reason, and finds out why a path did
 * not open by trying it once more.
 */
#include "python/python_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utilities/text_utils.h"

namespace hyxel::python {

void ThrowFormatError(const std::string& path, const std::string& reason) {
  throw FormatError(path + ": " + reason);
}

void ThrowWriteError(const std::string& path, const std::string& reason) {
  PyErr_SetString(PyExc_OSError, (path + ": " + reason).c_str());
  // error_already_set takes over the pending Python error, so PyErr_SetString must come first.
  throw pybind11::error_already_set();
}

std::string OpenFailureReason(const std::string& path) {
  if (path.empty()) return "the path is empty";
  if (path.size() > kMaxTextLength) {
    return "the path is longer than " + std::to_string(kMaxTextLength) + " characters";
  }
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return std::string("the file does not open: ") + std::strerror(errno);
  std::fclose(probe);
  // The probe did open the file, so there is no system reason to give.
  return "the file does not open";
}

void RegisterErrors(pybind11::module_& module) {
  pybind11::register_exception<FormatError>(module, "FormatError", PyExc_Exception);
}

}  // namespace hyxel::python
