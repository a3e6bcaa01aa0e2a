#pragma once
// The frame formats the module reads, by the names Python uses for them, and how a file's
// format is told: magic first, extension second.

#include <optional>
#include <string>
#include <string_view>

#include "formats/sequence_type.h"

namespace hyxel::python {

// "particle_bin", "particle_proxy", "hxc", "mesh_bin", "md" for the sequence types that
// have a reader; empty for the others.
std::string_view FormatName(SequenceType type);
// The sequence type of a format name; nullopt for an unknown name.
std::optional<SequenceType> FormatOfName(std::string_view name);
bool IsParticleFormat(SequenceType type);
bool IsMeshFormat(SequenceType type);

// The format of the file at `path`, or of `requested` when given (which must name a
// known format). Raises hyxel.FormatError naming the file when it does not open or no
// format claims it; ValueError for an unknown requested name. A ".bin" file without a known
// magic is taken as a mesh BIN when `meshes` is set, else as a particle BIN, so that its
// reader names what is wrong with it.
SequenceType DetectFrameFormat(const std::string& path, const std::optional<std::string>& requested,
                               bool meshes = false);
// As DetectFrameFormat, and raises hyxel.FormatError naming the file when the format is a
// mesh format: for the calls that read particles.
SequenceType DetectParticleFormat(const std::string& path,
                                  const std::optional<std::string>& requested);

// The frame format whose magic starts the file at `path`; nullopt when none does or the
// file does not open. Tells a frame file handed to a reader of scenes.
std::optional<SequenceType> FrameFormatOfMagic(const std::string& path);

}  // namespace hyxel::python
