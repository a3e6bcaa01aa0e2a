#pragma once
// What the host keeps of a registration.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/resources.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

struct RegisteredPlugin {
  std::int32_t kind = 0;  // HX_PLUGIN_*
  std::int32_t id = 0;
  std::string name;
  std::int32_t info = 0;
  std::string description;                // description resource name ("" for none)
  std::vector<ResourceEntry> parameters;  // that description's entries
  std::string help;
  std::unique_ptr<Bitmap> icon;
  std::int32_t diskLevel = 0;
  std::int32_t operatorClass = 0;
  std::int32_t operatorGroup = 0;
  std::int32_t owner = 0;
  // The host's copies of the class records (slots past the library's record size read null)
  // and pointers to them, null for the kind that does not have one.
  HxNodeClass nodeRecord{};
  HxCommandClass commandRecord{};
  const HxNodeClass* nodeClass = nullptr;
  const HxCommandClass* commandClass = nullptr;
  void* commandInstance = nullptr;
};

// "object", "command", "operator", "material", "shader" or "tag".
const char* PluginKindName(std::int32_t kind);

}  // namespace hyxel::host
