/*
 * Turns Python path and percentage arguments into native values, raising a Python exception for
 * ones it refuses. Path conversion calls Python's os module, so it needs the interpreter lock.
 */
#include "python/arguments.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "python/python_errors.h"

namespace hyxel::python {

namespace py = pybind11;

std::string PathArgument(py::handle path) {
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string bytes = encoded;
  // The string keeps bytes after a null, but c_str() users stop there: "a\0b" would be checked as
  // "a".
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return bytes;
}

py::str PathText(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

std::string SpecialFileProblem(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a FIFO is reported too.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return "not a regular file";
  }
  return {};
}

void CheckReadablePath(const std::string& path) {
  if (const std::string problem = SpecialFileProblem(path); !problem.empty()) {
    ThrowFormatError(path, problem);
  }
}

// The range test is negated because NaN fails every comparison.
float PercentArgument(double percent, const char* name) {
  // Above 100 keeps everything, as the readers take it; NaN and infinities have no share.
  if (!(percent >= 0.0 && std::isfinite(percent))) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", percent);
    throw py::value_error(std::string(name) + " must be from 0 to 100 (more keeps all), not " +
                          shown);
  }
  return static_cast<float>(percent);
}

}  // namespace hyxel::python
