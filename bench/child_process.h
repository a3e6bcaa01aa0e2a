#pragma once
// Runs a program as a user would (a process of its own, its output thrown away) and answers
// how it ended and its peak resident memory, for the benchmarks of whole `hyxel` runs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hyxel::bench {

struct ChildRun {
  bool ok = false;         // exited with status 0
  long peakKilobytes = 0;  // the child's maximum resident set size
};

// With fork, not posix_spawn: a child that shares the benchmark's memory until exec (as
// posix_spawn's does) starts its peak from the benchmark's own.
inline ChildRun RunChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ChildRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKilobytes = usage.ru_maxrss;
  }
  return run;
}

// The `hyxel` to measure: HYXEL_BENCH_TOOL when set (another build, for before/after pairs
// in one session), else the one built beside the benchmarks.
inline std::string ToolUnderTest() {
  const char* other = std::getenv("HYXEL_BENCH_TOOL");
  return other != nullptr && *other != '\0' ? other : HYXEL_TOOL;
}

}  // namespace hyxel::bench
