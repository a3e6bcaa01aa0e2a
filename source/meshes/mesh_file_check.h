#pragma once
// Accepting a picked mesh file, and the name the importer shows for its sequence.

#include <cstdint>
#include <string>

namespace hyxel {

// True when `path` may become the importer's sequence, setting `type` to 2 for a ".bin" file
// (mesh BIN) and 4 for ".md" (not read). Shows why a file is refused; a ".bin" file with an
// unknown magic is shown as invalid and still accepted. An empty path is refused silently.
bool CheckMeshFile(const std::string& path, std::int32_t& type);

// The prefix without its trailing "_" characters.
std::string MeshSequenceName(const std::string& prefix);

}  // namespace hyxel
