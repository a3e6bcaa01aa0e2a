// The start, end and message routines of the library.

#include "library/plugin_main.h"

#include "library/registration_table.h"
#include "plugin/host_api.h"
#include "plugin/host_particles.h"
#include "plugin/host_utilities.h"
#include "plugin/plugin_resource.h"

namespace hyxel {

bool PluginStart() {
  return RegisterAllPlugins();
}

// Nothing to undo here: the entry frees the resource, the particle library and the class records
// itself after this call.
void PluginEnd() {}

bool PluginMessage(std::int32_t id, void*) {
  switch (id) {
    case HX_MESSAGE_NONE:
      return true;
    case HX_MESSAGE_LOAD_RESOURCE:
      return LoadPluginResource(LibraryFolder());
    case HX_MESSAGE_STARTED:
      PrintConsole("== Tarvani Hyxel plug-in %s ==", kPluginVersionText);
      // The entry turns messages away while no host table is set, so HostApi() is not null here.
      SetParticleLibrary(static_cast<const HxParticleService*>(
          HostApi()->registration->find_library(HX_LIBRARY_PARTICLES, 0)));
      // Answers false although the work is done, so the entry reports the message as unhandled.
      return false;
    default:
      return false;
  }
}

}  // namespace hyxel
