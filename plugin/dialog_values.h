#pragma once
// Restoring exporter dialog gadgets from a document's settings container: the stored value
// when the container holds the gadget's id, else the default. Integers take the full 32-bit
// range with step 1; reals the range -1e18..1e18, step 1 and the plain format.

#include <cstdint>
#include <string>

#include "plugin/dialogs.h"
#include "plugin/host_container.h"

namespace hyxel {

void RestoreTextGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       const std::string& fallback);
void RestoreIntGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                      std::int32_t fallback);
void RestoreRealGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       double fallback);
void RestoreBoolGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       bool fallback);

}  // namespace hyxel
