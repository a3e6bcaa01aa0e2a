#pragma once
// The settings the SD importer hands to an SD animation object it has the host create: one
// process-wide record, present only while the host's creation runs. The animation object
// reads it in its Init and stores itself in `animObject`.

#include <cstdint>
#include <string>

#include "plugin/host_node.h"

namespace hyxel {

struct SDAnimInit {
  std::string path;  // the objects file
  HostNode target;   // the object the animation object will drive
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  bool createKeys = false;
  HostNode animObject;  // set by the animation object's Init
};

// The pending record, or null.
SDAnimInit* PendingSDAnimInit();

// Makes `record` the pending one for its lifetime.
class ScopedSDAnimInit {
 public:
  explicit ScopedSDAnimInit(SDAnimInit& record);
  ~ScopedSDAnimInit();
  ScopedSDAnimInit(const ScopedSDAnimInit&) = delete;
  ScopedSDAnimInit& operator=(const ScopedSDAnimInit&) = delete;
};

}  // namespace hyxel
