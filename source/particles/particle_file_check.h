#pragma once
// Accepting a picked particle file, and naming the importer after its sequence.

#include <cstdint>
#include <string>

#include "plugin/host_container.h"
#include "plugin/host_node.h"

namespace hyxel {

// True when `path` may become the importer's sequence, setting `type` (0 BIN, 1 proxy,
// 5 HXC) from its extension and, for ".bin", its magic. Shows why a file is refused; a ".bin"
// file with an unknown magic is shown as invalid and still accepted with `type` unchanged.
bool CheckParticleFile(const std::string& path, std::int32_t& type);

// The sequence name shown for a prefix: the prefix without its trailing "_" characters.
std::string SequenceDisplayName(const std::string& prefix);

// The prefix without its trailing "_" characters goes to PI_SEQUENCE_NAME; the object (and
// `group`, when given) is named "HX_" followed by it, unless it already begins with "HX_".
void ApplySequenceName(HostObject op, HostContainer bc, const std::string& prefix, HostNode group);

}  // namespace hyxel
