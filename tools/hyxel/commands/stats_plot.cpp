/*
 * Draws the health plot by running a Python module in a child process. WriteHealthPlot looks for
 * the folder that holds the module, writes the JSON document to a temporary file, and has Run
 * start the interpreter with that folder first on PYTHONPATH. The child's exit code is then turned
 * into success or an error text, and the temporary file is removed either way. In a build without
 * HYXEL_PYTHON_EXECUTABLE the function only answers an error.
 */
#include "tools/hyxel/commands/stats_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace hyxel::tool {

namespace {

namespace fs = std::filesystem;

// The exit code by which `python3 -m hyxel.stats` says that matplotlib is missing.
constexpr int kNoMatplotlib = 3;

fs::path ProgramFolder() {
  std::error_code ec;
  // On Linux this link leads to the running program itself, whatever the current folder or the
  // name it was started by.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program.parent_path();
}

// The folders that may hold the `hyxel` package: those of HYXEL_PYTHON_PATH, the install
// beside the program (<prefix>/bin/hyxel), the build folder's python/ (build/tools/hyxel/).
std::vector<fs::path> ModuleFolders() {
  std::vector<fs::path> folders;
  if (const char* listed = std::getenv("HYXEL_PYTHON_PATH"); listed != nullptr) {
    std::string text = listed;
    // Splits at colons and drops empty entries: "/a::/b" gives /a and /b. At the last entry `end`
    // equals the text's size, so the next `start` lies past it and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(':', start), text.size());
      if (end > start) folders.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  const fs::path program = ProgramFolder();
#ifdef HYXEL_PYTHON_INSTALL_DIR
  folders.push_back((program / ".." / HYXEL_PYTHON_INSTALL_DIR).lexically_normal());
#endif
  // Normalizing works on the text alone: build/tools/hyxel/../../python becomes build/python. The
  // order of the list matters, as the first folder with the module wins and HYXEL_PYTHON_PATH
  // comes first.
  folders.push_back((program / ".." / ".." / "python").lexically_normal());
  return folders;
}

std::string FolderList(const std::vector<fs::path>& folders) {
  std::string text;
  for (const fs::path& folder : folders) text += (text.empty() ? "" : ", ") + folder.string();
  return text;
}

// The environment with `name` set to `value` followed by what it held (when `keep`).
void SetVariable(std::vector<std::string>& variables, const std::string& name,
                 const std::string& value, bool keep) {
  const char* old = std::getenv(name.c_str());
  // The old entry is removed so that the child does not get the name twice. Matching up to the "="
  // spares variables whose names merely begin the same way.
  std::erase_if(variables, [&name](const std::string& v) { return v.starts_with(name + "="); });
  // The colon is added only when there is an old value to follow it, which avoids an empty entry
  // at the end.
  variables.push_back(name + "=" + value +
                      (keep && old != nullptr && *old != '\0' ? ":" + std::string(old) : ""));
}

// Runs `argv` with `pythonPath` first on PYTHONPATH; answers its exit code, or -1.
int Run(const std::vector<std::string>& argv, const std::string& pythonPath) {
  std::vector<std::string> variables;
  // The child gets an edited copy, so this process's own environment stays as it was.
  for (char** at = environ; *at != nullptr; ++at) variables.emplace_back(*at);
  SetVariable(variables, "PYTHONPATH", pythonPath, true);
#ifdef HYXEL_PYTHON_PRELOAD
  // This build's module needs the sanitizer runtimes loaded ahead of the interpreter, which
  // does not free everything at exit: its leaks are not reported.
  SetVariable(variables, "LD_PRELOAD", HYXEL_PYTHON_PRELOAD, false);
  SetVariable(variables, "ASAN_OPTIONS", "detect_leaks=0", false);
#endif
  std::vector<char*> env;
  // These pointers lead into the strings of `variables`, which must not change from here until the
  // spawn. Both arrays end in a null pointer, as posix_spawn requires.
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> arguments;
  for (std::string& a : args) arguments.push_back(a.data());
  arguments.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn does not search PATH, so argv[0] has to be a path. With no file actions given, the
  // child shares this program's stderr, where its own messages appear.
  if (posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), env.data()) != 0) {
    return -1;
  }
  int status = 0;
  // A child ended by a signal has no exit code and counts as -1, just like one that never started.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

bool WriteHealthPlot(const Json& document, const std::string& out, std::string& error) {
#ifndef HYXEL_PYTHON_EXECUTABLE
  (void)document;
  (void)out;
  error =
      "this hyxel was built without the Python module, which draws the plot (it needs "
      "python3-dev, python3-numpy and pybind11-dev)";
  return false;
#else
  const std::string python = HYXEL_PYTHON_EXECUTABLE;
  if (access(python.c_str(), X_OK) != 0) {
    error = "the plot is drawn by Python 3, and " + python + " is not there";
    return false;
  }
  const std::vector<fs::path> folders = ModuleFolders();
  // Points into `folders`, which therefore has to stay unchanged until Run has been given the
  // path.
  const fs::path* found = nullptr;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (fs::is_regular_file(folder / "hyxel" / "stats.py", ec)) {
      found = &folder;
      break;
    }
  }
  if (found == nullptr) {
    error = "the plot needs the hyxel Python module, which is not built or installed (looked in " +
            FolderList(folders) + "; name its folder in HYXEL_PYTHON_PATH)";
    return false;
  }
  // The document goes to the drawing through a temporary file.
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "hyxel-stats-XXXXXX.json").string();
  // The 5 is the length of the ".json" suffix, which mkstemps leaves in place while it overwrites
  // the X's. Afterwards `pattern` holds the name of the file it created.
  const int descriptor = ec ? -1 : mkstemps(pattern.data(), 5);
  if (descriptor < 0) {
    error = "cannot write a temporary file for the plot";
    return false;
  }
  close(descriptor);
  {
    std::ofstream file(pattern, std::ios::binary | std::ios::trunc);
    // A file path in the document may hold bytes that are not UTF-8, on which dump would throw by
    // default; the replace handler substitutes them instead.
    file << document.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Flushing here brings out a write error, such as a full disk, before Python is started on
    // half a document. The stream closes at the end of the block, ahead of the run.
    if (!file.flush()) {
      fs::remove(pattern, ec);
      error = "cannot write a temporary file for the plot";
      return false;
    }
  }
  const int code = Run({python, "-m", "hyxel.stats", "--plot", out, pattern}, found->string());
  fs::remove(pattern, ec);
  if (code == 0) return true;
  if (code == kNoMatplotlib) {
    error = "the plot needs matplotlib for " + python +
            ", which is not installed (sudo apt-get install python3-matplotlib)";
  } else if (code < 0) {
    error = "could not run " + python;
  } else {
    // Any other exit code means Python did run and failed, so the text points to what the child
    // itself printed.
    error = "the plot was not drawn (" + python + " -m hyxel.stats said why above)";
  }
  return false;
#endif
}

}  // namespace hyxel::tool
