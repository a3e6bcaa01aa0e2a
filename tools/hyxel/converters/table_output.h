#pragma once
// Writing one converted file through the atomic write: a temporary file beside the output,
// renamed into place only when every write and the close succeeded.

#include <functional>
#include <string>

#include "utilities/binary_writer.h"

namespace hyxel::tool {

// Calls `write` with a writer on the temporary file, then puts it in place. False with
// `error` naming the output and the failure; the output is then untouched.
bool WriteAtomically(const std::string& output, std::string& error,
                     const std::function<void(BinaryWriter&)>& write);

}  // namespace hyxel::tool
