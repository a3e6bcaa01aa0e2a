/*
 * Turns the --library value, the environment or the program's own location into the path of an
 * existing regular file. FindPluginLibrary checks the first source that names something; only when
 * none does are BesideProgram's candidates tried in order. Failure returns an empty string and
 * sets `error`, which success leaves untouched.
 */
#include "tools/hyxel/plugin_library_path.h"

#include <cstdlib>
#include <filesystem>

namespace hyxel::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLibraryName = "libhyxel_plugin.so";

fs::path ProgramFolder() {
  std::error_code ec;
  // The link names the running executable whatever folder it was started from; if it cannot be
  // read, the current folder stands in.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : program.parent_path();
}

// The path as given, made absolute from the current folder: dlopen would otherwise search
// the system's library path for a bare name.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::string> BesideProgram(const std::string& buildFolder, const std::string& name) {
  const fs::path folder = ProgramFolder();
  // A program at /opt/bin/hyxel gives /opt/bin/<buildFolder>/<name>, then /opt/lib/hyxel/<name>,
  // the ".." being folded away as text.
  return {(folder / buildFolder / name).lexically_normal().string(),
          (folder / ".." / "lib" / "hyxel" / name).lexically_normal().string()};
}

std::string FindPluginLibrary(const std::string& option, std::string& error) {
  std::string given = option;
  std::string source = "--library";
  if (given.empty()) {
    const char* variable = std::getenv("HYXEL_PLUGIN_LIBRARY");
    if (variable != nullptr && *variable != '\0') {
      given = variable;
      source = "HYXEL_PLUGIN_LIBRARY";
    }
  }
  // A named path that is no file ends the search here, so a mistyped one is reported, not replaced
  // by a default.
  if (!given.empty()) {
    const std::string path = Absolute(given);
    if (IsFile(path)) return path;
    error = given + " (from " + source + "): no such plug-in library";
    return {};
  }
  const std::vector<std::string> candidates = BesideProgram("hyxel_plugin", kLibraryName);
  for (const std::string& candidate : candidates) {
    if (IsFile(candidate)) return candidate;
  }
  error = "no plug-in library beside the program (looked for " + candidates[0] + " and " +
          candidates[1] + "); name one with --library PATH or HYXEL_PLUGIN_LIBRARY";
  return {};
}

}  // namespace hyxel::tool
