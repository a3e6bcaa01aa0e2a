// A guarded call answers its failure value when it throws and tells the console once, with
// the exception's text.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "utilities/exception_guard.h"

namespace hyxel {
namespace {

// Shared by Collect and the test: Collect is a plain function without captures, so what it
// receives has to go into a global. It must be cleared before each guarded call.
std::vector<std::string> lines;

void Collect(const char* line) {
  // Stores a copy, so the text may go away once the report returns.
  lines.emplace_back(line);
}

void Throwing(const char*) {
  throw std::runtime_error("the console is gone");
}

TEST(ExceptionGuardTest, AnswersTheFailureAndReportsOnceWithTheText) {
  struct Case {
    const char* what;
    void (*call)();
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a standard exception",
       [] { throw std::out_of_range("index 7 of 3"); },
       {"exception caught: index 7 of 3"}},
      {"something that is no exception",
       [] { throw 42; },
       {"exception caught: of a type that carries no text"}},
      {"a call that does not throw", [] {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    const int answer = Guarded(-1, Collect, [&] {
      c.call();
      return 7;
    });
    // No expected line means that nothing was thrown, so the call's own 7 comes back; otherwise
    // the failure value -1 does.
    EXPECT_EQ(answer, c.expected.empty() ? 7 : -1);
    EXPECT_EQ(lines, c.expected);

    // Without this, the line from the first call would be counted again.
    lines.clear();
    GuardedVoid(Collect, c.call);
    EXPECT_EQ(lines, c.expected);
  }
}

TEST(ExceptionGuardTest, AReportThatThrowsOrIsMissingStaysInside) {
  // The lambdas name their return type because a body that only throws would be deduced as void.
  EXPECT_EQ(Guarded(0, Throwing, []() -> int { throw std::logic_error("x"); }), 0);
  EXPECT_EQ(Guarded(0, nullptr, []() -> int { throw std::logic_error("x"); }), 0);
}

}  // namespace
}  // namespace hyxel
