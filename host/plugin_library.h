#pragma once
// A plug-in library opened with dlopen, and its one entry.

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host_interface.h"

namespace hyxel::host {

class PluginLibrary {
 public:
  // Opens the library and finds its entry; on failure `error` names the path and gives the
  // loader's reason.
  static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string& error);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  std::int32_t Main(std::int32_t action, void* first, void* second, void* third) const;
  const std::string& path() const { return path_; }
  // The folder the library lies in (its resources are in "res" there).
  const std::string& folder() const { return folder_; }

  // Takes over an opened library (use Open).
  PluginLibrary(void* handle, HxMainFunction entry, std::string path);

 private:
  void* handle_;
  HxMainFunction entry_;
  std::string path_;
  std::string folder_;
};

}  // namespace hyxel::host
