#pragma once
// The library's three routines behind the entry: start (register every plug-in), end, and
// the host-wide message routine.

#include <cstdint>

namespace hyxel {

inline constexpr const char* kPluginVersionText = "v2.4.2";

bool PluginStart();
void PluginEnd();
bool PluginMessage(std::int32_t id, void* data);

}  // namespace hyxel
