/*
 * Sets dialog gadgets from a settings container, choosing between stored value and fallback by
 * whether the id is present, not by what the value is. A stored 0, false or empty text is thus
 * restored as the user left it.
 */
#include "plugin/dialog_values.h"

namespace hyxel {

namespace {

// The container is tested first, so a document without settings gives the fallback for each
// gadget.
bool Holds(const HostContainer& settings, std::int32_t id) {
  return settings && settings.ValueType(id) != HX_VALUE_NONE;
}

}  // namespace

void RestoreTextGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       const std::string& fallback) {
  dialog.SetString(id, Holds(settings, id) ? settings.GetText(id) : fallback);
}

void RestoreIntGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                      std::int32_t fallback) {
  dialog.SetInt32(id, Holds(settings, id) ? settings.GetInt32(id, fallback) : fallback);
}

void RestoreRealGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       double fallback) {
  dialog.SetFloat(id, Holds(settings, id) ? settings.GetReal(id, fallback) : fallback);
}

void RestoreBoolGadget(GeDialog& dialog, const HostContainer& settings, std::int32_t id,
                       bool fallback) {
  dialog.SetBool(id, Holds(settings, id) ? settings.GetBool(id, fallback) : fallback);
}

}  // namespace hyxel
