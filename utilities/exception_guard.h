#pragma once
// Runs a call at a boundary that no exception may cross (the library's entry and class
// records, the host's interface table): a thrown exception becomes the failure answer, and
// one line naming what was caught goes to the boundary's console.

#include <exception>
#include <string>

namespace hyxel {

// Where a caught exception is told: a console that takes one line of text.
using ExceptionReport = void (*)(const char* line);

// Inside a catch block: the one console line for the exception being handled.
std::string CaughtExceptionLine();

// Tells `report` (when set) the exception being handled; a report that throws is ignored.
void ReportCaughtException(ExceptionReport report) noexcept;

template <class Result, class Call>
Result Guarded(Result failure, ExceptionReport report, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    ReportCaughtException(report);
    return failure;
  }
}

template <class Call>
void GuardedVoid(ExceptionReport report, Call&& call) noexcept {
  try {
    call();
  } catch (...) {
    ReportCaughtException(report);
  }
}

}  // namespace hyxel
