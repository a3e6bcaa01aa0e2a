/*
 * Finds the writer module, loads it and hands out its table of writers. Load stops at the first
 * candidate that is a regular file, whether or not that one loads. LoadWriterModule keeps this one
 * result for the whole run, so a failure is remembered too and later calls repeat its error
 * without a new search.
 */
#include "tools/hyxel/writer_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "tools/hyxel/plugin_library_path.h"

namespace hyxel::tool {

namespace {

constexpr const char* kModuleName = "libhyxel_writers.so";

struct LoadedModule {
  const WriterModule* writers = nullptr;
  std::string error;
};

LoadedModule Load() {
  const std::vector<std::string> candidates = BesideProgram("", kModuleName);
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // Clears any older error, so the reason read below is dlopen's own.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here, with a reason, instead of when a writer
    // first calls it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept open until exit
    if (handle == nullptr) {
      const char* reason = dlerror();
      return {nullptr, path + ": cannot be loaded: " + (reason ? reason : "unknown reason")};
    }
    void* symbol = dlsym(handle, HYXEL_WRITER_MODULE_ENTRY);
    if (symbol == nullptr) {
      dlclose(handle);
      return {nullptr, path + ": has no entry " HYXEL_WRITER_MODULE_ENTRY};
    }
    return {reinterpret_cast<WriterModuleEntry>(symbol)(), {}};
  }
  return {nullptr, "the writer module is not beside the program (looked for " + candidates[0] +
                       " and " + candidates[1] + ")"};
}

}  // namespace

const WriterModule* LoadWriterModule(std::string& error) {
  static const LoadedModule loaded = Load();
  if (loaded.writers == nullptr) error = loaded.error;
  return loaded.writers;
}

}  // namespace hyxel::tool
