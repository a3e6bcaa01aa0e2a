// Loading the library's resource through the host and reading its strings.

#include "plugin/plugin_resource.h"

#include "plugin/host_api.h"

namespace hyxel {

namespace {

HxResource* resource = nullptr;

}  // namespace

bool LoadPluginResource(const std::string& folder) {
  FreePluginResource();
  resource = HostApi()->registration->load_resource(folder.c_str());
  return resource != nullptr;
}

void FreePluginResource() {
  if (resource && HostApi()) HostApi()->registration->free_resource(resource);
  resource = nullptr;
}

std::string LoadPluginString(std::int32_t id) {
  if (!resource) return {};
  return ReadHostText([&](char* buffer, int capacity) {
    return HostApi()->registration->resource_string(resource, id, buffer, capacity);
  });
}

}  // namespace hyxel
