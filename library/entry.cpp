// The library's one exported symbol: the host calls it with an action code and three
// pointer arguments and reads the answer.

#include <cstdint>

#include "library/plugin_main.h"
#include "plugin/host_api.h"
#include "plugin/host_particles.h"
#include "plugin/plugin_registration.h"
#include "plugin/plugin_resource.h"
#include "utilities/exception_guard.h"
#include "utilities/thread_pool.h"

namespace {

int initCounter = 0;

std::int32_t SystemInit(void* table, void* folder) {
  if (++initCounter > 1) return HX_ENTRY_DONE;  // only the first call sets up
  const auto* host = static_cast<const HxHostInterface*>(table);
  if (host == nullptr || folder == nullptr ||
      host->size < static_cast<int>(sizeof(HxHostInterface)) ||
      host->version < HX_MINIMUM_INTERFACE_VERSION) {
    initCounter = 0;  // nothing was set up; a later system init starts afresh
    return HX_ENTRY_OLD_INTERFACE;
  }
  // Inside a host the library starts no threads: the readers work on the calling thread.
  hyxel::LimitSharedReadThreads(1);
  hyxel::SetHostApi(host);
  hyxel::SetLibraryFolder(static_cast<const char*>(folder));
  return HX_ENTRY_DONE;
}

void End() {
  if (initCounter == 0 || --initCounter > 0) return;
  hyxel::PluginEnd();
  hyxel::FreePluginResource();
  hyxel::SetParticleLibrary(nullptr);
  hyxel::ReleaseClassRecords();
  hyxel::SetLibraryFolder({});
  hyxel::SetHostApi(nullptr);
}

// Where an exception caught at the entry is told.
void ReportToConsole(const char* line) {
  if (const HxHostInterface* host = hyxel::HostApi()) host->console->print_line(line);
}

std::int32_t Dispatch(std::int32_t action, void* first, void* second, void* third) {
  switch (action) {
    case HX_ACTION_SYSTEM_INIT:
      return SystemInit(first, third);
    case HX_ACTION_INIT:
      return hyxel::HostApi() && hyxel::PluginStart() ? HX_ENTRY_DONE : HX_ENTRY_FAILED;
    case HX_ACTION_END:
      End();
      return HX_ENTRY_DONE;
    case HX_ACTION_QUERY:
      return HX_ENTRY_QUERY_ANSWER;
    case HX_ACTION_MESSAGE:
      if (!hyxel::HostApi()) return HX_ENTRY_UNHANDLED;
      return hyxel::PluginMessage(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(first)),
                                  second)
                 ? HX_ENTRY_DONE
                 : HX_ENTRY_UNHANDLED;
    default:
      return HX_ENTRY_UNHANDLED;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t c4d_main(std::int32_t action,
                                                                        void* first, void* second,
                                                                        void* third) {
  const std::int32_t failure =
      action == HX_ACTION_SYSTEM_INIT ? HX_ENTRY_OLD_INTERFACE : HX_ENTRY_UNHANDLED;
  return hyxel::Guarded(failure, ReportToConsole,
                        [&] { return Dispatch(action, first, second, third); });
}
