// Where the plug-in library lies beside the hyxel program.

#include "tools/hyxel/plugin_library_path.h"

#include <filesystem>

namespace hyxel::tool {

std::string DefaultPluginLibrary() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path folder = ec ? std::filesystem::path(".") : program.parent_path();
  return (folder / "hyxel_plugin" / "libhyxel_plugin.so").string();
}

}  // namespace hyxel::tool
