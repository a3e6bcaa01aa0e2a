#pragma once
// Runs the built `hyxel` program and captures what a user would see.

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace hyxel::testing {

struct HyxelRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `arguments` is passed to the shell as written; quote paths that need it. The program runs
// in `folder` when one is given.
inline HyxelRun RunHyxel(const std::string& arguments, const std::string& folder = "") {
  const char* binary = std::getenv("HYXEL_BINARY_DIR");
  const std::string program = std::string(binary != nullptr ? binary : ".") + "/tools/hyxel/hyxel";
  TempDir dir;
  const std::string out = dir.File("out"), err = dir.File("err");
  const std::string enter = folder.empty() ? "" : "cd '" + folder + "' && ";
  const int status =
      std::system((enter + program + " " + arguments + " >" + out + " 2>" + err).c_str());
  HyxelRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

}  // namespace hyxel::testing
