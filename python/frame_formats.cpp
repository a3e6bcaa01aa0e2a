/*
 * Ties the format names Python uses, the magic words and the file extensions to sequence types
 * through three small tables, and picks a file's format from them. DetectFrameFormat takes a
 * requested name at its word without opening the file; otherwise it tries the file's first word,
 * then its extension, and raises when neither matches. DetectParticleFormat runs the same steps
 * and then refuses mesh formats. FrameFormatOfMagic looks at the first word alone and reports a
 * file that does not open as no match.
 */
#include "python/frame_formats.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_bin_file.h"
#include "formats/particles/bin_particle_file.h"
#include "formats/particles/hxc_particle_file.h"
#include "python/arguments.h"
#include "python/python_errors.h"
#include "utilities/file_handle.h"
#include "utilities/text_utils.h"

namespace hyxel::python {

namespace {

// Searched both by type and by name, and the first match wins, so types and names must each stay
// unique. Its order is also the order of the names in the unknown-format message.
constexpr std::array<std::pair<SequenceType, std::string_view>, 5> kFormatNames{{
    {SEQ_PARTICLE_BIN, "particle_bin"},
    {SEQ_PARTICLE_PXY, "particle_proxy"},
    {SEQ_PARTICLE_HXC, "hxc"},
    {SEQ_MESH_BIN, "mesh_bin"},
    {SEQ_MESH_MD, "md"},
}};

constexpr std::array<std::pair<std::uint32_t, SequenceType>, 4> kMagics{{
    {kBinParticleMagic, SEQ_PARTICLE_BIN},
    {kHxcMagic, SEQ_PARTICLE_HXC},
    {MESH_BIN_MAGIC, SEQ_MESH_BIN},
    {MD_MESH_MAGIC, SEQ_MESH_MD},
}};

// The particle proxy format has no magic: it is known by its extension alone.
constexpr std::array<std::pair<std::string_view, SequenceType>, 4> kExtensions{{
    {".pxy", SEQ_PARTICLE_PXY},
    {".hxc", SEQ_PARTICLE_HXC},
    {".md", SEQ_MESH_MD},
    {".bin", SEQ_PARTICLE_BIN},
}};

// The format whose magic the file's first word is, if any.
std::optional<SequenceType> FormatOfMagic(std::FILE* file) {
  // Unsigned bytes put together low byte first give the same word whatever the host's byte order:
  // 01 02 03 04 reads as 0x04030201. A file shorter than four bytes has no magic.
  unsigned char head[4] = {};
  if (std::fread(head, 1, sizeof head, file) != sizeof head) return std::nullopt;
  const std::uint32_t magic = std::uint32_t{head[0]} | std::uint32_t{head[1]} << 8 |
                              std::uint32_t{head[2]} << 16 | std::uint32_t{head[3]} << 24;
  for (const auto& [known, type] : kMagics) {
    if (magic == known) return type;
  }
  return std::nullopt;
}

}  // namespace

std::string_view FormatName(SequenceType type) {
  for (const auto& [code, name] : kFormatNames) {
    if (code == type) return name;
  }
  return {};
}

std::optional<SequenceType> FormatOfName(std::string_view name) {
  for (const auto& [code, known] : kFormatNames) {
    if (known == name) return code;
  }
  return std::nullopt;
}

bool IsParticleFormat(SequenceType type) {
  return type == SEQ_PARTICLE_BIN || type == SEQ_PARTICLE_PXY || type == SEQ_PARTICLE_HXC;
}

bool IsMeshFormat(SequenceType type) {
  return type == SEQ_MESH_BIN || type == SEQ_MESH_MD;
}

SequenceType DetectFrameFormat(const std::string& path, const std::optional<std::string>& requested,
                               bool meshes) {
  if (requested) {
    // The requested type is not held against the file's content or `meshes`, so callers that need
    // one kind of frame check the returned type.
    if (auto type = FormatOfName(*requested)) return *type;
    std::string known;
    for (const auto& [code, name] : kFormatNames) {
      known += (known.empty() ? "" : ", ") + std::string(name);
    }
    throw pybind11::value_error("unknown format \"" + *requested + "\"; expected one of " + known);
  }
  // A path over kMaxTextLength skips both the check and the open, which leaves `file` null and
  // ends in the same FormatError as a file that does not open.
  if (path.size() <= kMaxTextLength) CheckReadablePath(path);
  FileHandle file = path.size() <= kMaxTextLength ? OpenFile(path, "rb") : nullptr;
  if (file == nullptr) ThrowFormatError(path, OpenFailureReason(path));
  if (const auto type = FormatOfMagic(file.get())) return *type;
  for (const auto& [extension, type] : kExtensions) {
    if (!EndsWith(path, extension, false)) continue;
    return type == SEQ_PARTICLE_BIN && meshes ? SEQ_MESH_BIN : type;
  }
  ThrowFormatError(path,
                   "not a frame file of a known format (particle BIN, proxy, HXC, mesh BIN, MD)");
}

SequenceType DetectParticleFormat(const std::string& path,
                                  const std::optional<std::string>& requested) {
  const SequenceType type = DetectFrameFormat(path, requested);
  if (!IsParticleFormat(type)) {
    ThrowFormatError(path,
                     "a " + std::string(FormatName(type)) + " file holds a mesh, not particles");
  }
  return type;
}

}  // namespace hyxel::python

namespace hyxel::python {

std::optional<SequenceType> FrameFormatOfMagic(const std::string& path) {
  const FileHandle file = OpenFile(path, "rb");
  return file == nullptr ? std::nullopt : FormatOfMagic(file.get());
}

}  // namespace hyxel::python
