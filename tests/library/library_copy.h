#pragma once
// A copy of the built plug-in library with its resource folder in a temporary folder, so a
// test can take resources away without touching the build.

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace hyxel::testing {

inline const std::string kPluginLibrary = HYXEL_PLUGIN_LIBRARY;

class LibraryCopy {
 public:
  LibraryCopy() {
    namespace fs = std::filesystem;
    const fs::path built(kPluginLibrary);
    library_ = dir_.path() / built.filename();
    fs::copy_file(built, library_);
    fs::copy(built.parent_path() / "res", res(), fs::copy_options::recursive);
  }
  std::string library() const { return library_.string(); }
  std::filesystem::path res() const { return dir_.path() / "res"; }

 private:
  TempDir dir_;
  std::filesystem::path library_;
};

}  // namespace hyxel::testing
