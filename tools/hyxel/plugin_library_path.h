#pragma once
// Where `hyxel` finds the plug-in library (with its "res" folder beside it): --library, else
// the environment variable HYXEL_PLUGIN_LIBRARY, else beside the program, in the build
// folder's layout (<program folder>/hyxel_plugin/) or the installed one
// (<prefix>/bin/hyxel with <prefix>/lib/hyxel/).

#include <string>
#include <vector>

namespace hyxel::tool {

// Where a library that ships with `hyxel` is looked for, in this order: the build folder's
// layout (<program folder>/<buildFolder>/<name>, `buildFolder` may be empty) and the installed
// one (<prefix>/lib/hyxel/<name> beside <prefix>/bin/hyxel).
std::vector<std::string> BesideProgram(const std::string& buildFolder, const std::string& name);

// The library to load for `option` (the --library value, or empty), as an absolute path:
// a relative path is taken from the current folder. Empty, with `error` saying where it
// looked and how to point at it, when there is no such file.
std::string FindPluginLibrary(const std::string& option, std::string& error);

// The help text of the --library option that FindPluginLibrary reads.
#define HYXEL_PLUGIN_LIBRARY_HELP                                                     \
  "Plug-in library (default: $HYXEL_PLUGIN_LIBRARY, else the one built or installed " \
  "beside this program)"

}  // namespace hyxel::tool
