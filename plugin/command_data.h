#pragma once
// The base class of commands: the library creates one instance before registering it and
// the host owns it from then on.

#include <cstdint>

#include "plugin/host_node.h"

namespace hyxel {

// The state answer of an enabled command.
inline constexpr std::int32_t kCommandEnabled = 0x40000000;

class CommandData {
 public:
  virtual ~CommandData() = default;

  virtual bool Execute(HostDocument document);
  virtual std::int32_t GetState(HostDocument document);
  virtual bool RestoreLayout(void* data);
};

}  // namespace hyxel
