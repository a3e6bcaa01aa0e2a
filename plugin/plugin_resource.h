#pragma once
// The library's resource (name strings, descriptions, dialog layouts) as the host loaded it
// from the library's folder.

#include <cstdint>
#include <string>

namespace hyxel {

// Loads the resource from `folder`; answers false when it is missing or unreadable.
bool LoadPluginResource(const std::string& folder);
void FreePluginResource();
// String `id` of the resource; empty when missing or when no resource is loaded.
std::string LoadPluginString(std::int32_t id);

}  // namespace hyxel
