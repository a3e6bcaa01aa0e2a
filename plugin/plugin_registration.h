#pragma once
// Registration of plug-ins with the host. Each registration builds the class record with
// the calls that reach the plug-in's C++ operations; every call catches whatever its
// operation throws and answers the failure value instead, so no exception reaches the host.

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/command_data.h"
#include "plugin/host_interface.h"
#include "plugin/node_data.h"

namespace hyxel {

using NodeAllocator = NodeData* (*)();

// A host bitmap the library owns until a registration hands it to the host.
class HostBitmap {
 public:
  HostBitmap();
  ~HostBitmap();
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
  // True when the image at `path` loaded.
  bool Load(const std::string& path);
  HxBitmap* Release();

 private:
  HxBitmap* bitmap_ = nullptr;
};

struct NodePluginInfo {
  std::int32_t kind = HX_PLUGIN_OBJECT;  // object, operator, material, shader or tag
  std::int32_t id = 0;
  std::string name;
  std::int32_t info = 0;
  NodeAllocator allocator = nullptr;
  std::string description;
  std::int32_t diskLevel = 0;
  std::int32_t operatorClass = 0;
  std::int32_t operatorGroup = 0;
  std::int32_t owner = 0;
};

// Registers a node plug-in; the icon (may be null) goes to the host. Answers the host's
// answer.
bool RegisterNodePlugin(const NodePluginInfo& plugin, HostBitmap* icon);

// Registers a command with its one instance, which the host owns from then on, whether or
// not it accepts the registration.
bool RegisterCommandPlugin(std::int32_t id, const std::string& name, std::int32_t info,
                           HostBitmap* icon, const std::string& help,
                           std::unique_ptr<CommandData> instance);

// Forgets the class records; called once the host has let go of every plug-in.
void ReleaseClassRecords();

}  // namespace hyxel
