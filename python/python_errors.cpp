#include "python/python_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utilities/file_handle.h"
#include "utilities/text_utils.h"

namespace hyxel::python {

void ThrowFormatError(const std::string& path, const std::string& reason) {
  throw FormatError(path + ": " + reason);
}

namespace {

// Sets the Python error `type` with `message` decoded as os.fsdecode does, so that a path
// whose bytes are not UTF-8 still shows (and names the same file).
void SetErrorText(PyObject* type, const std::string& message) {
  PyObject* text =
      PyUnicode_DecodeFSDefaultAndSize(message.data(), static_cast<Py_ssize_t>(message.size()));
  if (text == nullptr) return;  // the decoding error stands instead
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

}  // namespace

void ThrowWriteError(const std::string& path, const std::string& reason) {
  SetErrorText(PyExc_OSError, path + ": " + reason);
  throw pybind11::error_already_set();
}

std::string OpenFailureReason(const std::string& path) {
  if (path.empty()) return "the path is empty";
  if (path.size() > kMaxTextLength) {
    return "the path is longer than " + std::to_string(kMaxTextLength) + " characters";
  }
  if (OpenFile(path, "rb") == nullptr) {
    return std::string("the file does not open: ") + std::strerror(errno);
  }
  return "the file does not open";
}

void RegisterErrors(pybind11::module_& module) {
  static pybind11::exception<FormatError> type(module, "FormatError", PyExc_Exception);
  pybind11::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const FormatError& error) {
      SetErrorText(type.ptr(), error.what());
    }
  });
}

}  // namespace hyxel::python
