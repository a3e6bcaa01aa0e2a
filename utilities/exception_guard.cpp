// The text of a caught exception and its one report.

#include "utilities/exception_guard.h"

namespace hyxel {

std::string CaughtExceptionLine() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string("exception caught: ") + e.what();
  } catch (...) {
    return "exception caught: of a type that carries no text";
  }
}

void ReportCaughtException(ExceptionReport report) noexcept {
  if (report == nullptr) return;
  try {
    report(CaughtExceptionLine().c_str());
  } catch (...) {
  }
}

}  // namespace hyxel
