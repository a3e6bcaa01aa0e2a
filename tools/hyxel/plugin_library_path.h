#pragma once
// Where the plug-in library lies beside the hyxel program.

#include <string>

namespace hyxel::tool {

// The plug-in library built beside the hyxel program: <program folder>/hyxel_plugin/
// libhyxel_plugin.so, with its resources in the "res" folder there.
std::string DefaultPluginLibrary();

}  // namespace hyxel::tool
