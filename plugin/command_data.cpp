// The command base class and the registration of command plug-ins.

#include "plugin/command_data.h"

namespace hyxel {

bool CommandData::Execute(HostDocument) {
  return true;
}

std::int32_t CommandData::GetState(HostDocument) {
  return kCommandEnabled;
}

bool CommandData::RestoreLayout(void*) {
  return false;
}

}  // namespace hyxel
