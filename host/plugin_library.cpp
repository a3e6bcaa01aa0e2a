// Opening a plug-in library with dlopen and calling its entry.

#include "host/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace hyxel::host {

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error) {
  // Clears any error left by an earlier call, so the reason read below belongs to this load.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here rather than at their first call; RTLD_LOCAL keeps
  // this library's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = path + ": cannot be loaded: " + (reason ? reason : "unknown reason");
    return nullptr;
  }
  void* symbol = dlsym(handle, "c4d_main");
  if (symbol == nullptr) {
    const char* reason = dlerror();
    error = path + ": has no entry c4d_main: " + (reason ? reason : "symbol missing");
    // Comes after the reason is copied into `error`, since dlclose may replace the text dlerror
    // returned.
    dlclose(handle);
    return nullptr;
  }
  auto entry = reinterpret_cast<HxMainFunction>(symbol);
  return std::make_unique<PluginLibrary>(handle, entry, path);
}

PluginLibrary::PluginLibrary(void* handle, HxMainFunction entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path)) {
  // The error_code overload does not throw; on failure the folder comes from the path as given.
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path_, ec);
  folder_ = (ec ? std::filesystem::path(path_) : absolute).parent_path().string();
}

PluginLibrary::~PluginLibrary() {
  // Function and data pointers obtained from the library may dangle after this.
  dlclose(handle_);
}

std::int32_t PluginLibrary::Main(std::int32_t action, void* first, void* second,
                                 void* third) const {
  return entry_(action, first, second, third);
}

}  // namespace hyxel::host
