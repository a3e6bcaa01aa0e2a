#pragma once
// The eleven plug-ins of the library, registered in a fixed order.

namespace hyxel {

// Registers the table in order; stops at, and answers false for, the first registration
// that fails. A plug-in without a name string is left out and counts as registered.
bool RegisterAllPlugins();

}  // namespace hyxel
