#pragma once
// Running the `hyxel` program as a user runs it, for the benchmarks of whole commands. The
// environment variable HYXEL_BENCH_TOOL names another build of it (an older one, to
// measure before and after in one run of the same benchmark).

#include <chrono>
#include <cstdlib>
#include <string>

namespace hyxel::bench {

inline std::string ToolPath() {
  const char* other = std::getenv("HYXEL_BENCH_TOOL");
  return other != nullptr && *other != '\0' ? other : HYXEL_TOOL;
}

// Runs `hyxel ARGUMENTS` with its output discarded; the wall time in milliseconds, or a
// negative number when it failed.
inline double TimeTool(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = prefix + ToolPath() + " " + arguments + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace hyxel::bench
