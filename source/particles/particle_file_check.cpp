// Accepting a picked particle file and naming the importer after its sequence.

#include "source/particles/particle_file_check.h"

#include "formats/meshes/mesh_bin_file.h"
#include "formats/sequence_type.h"
#include "plugin/host_utilities.h"
#include "source/particles/particle_importer_ids.h"
#include "utilities/file_probe.h"
#include "utilities/particle_probe.h"
#include "utilities/text_utils.h"

namespace hyxel {

// Only the .bin branch looks inside the file, because mesh and particle sequences share that
// extension; .pxy and .hxc are decided by extension alone. An empty path is turned down without a
// message.
bool CheckParticleFile(const std::string& path, std::int32_t& type) {
  if (path.empty()) return false;
  if (EndsWith(path, ".bin", false)) {
    if (IsParticleBinFile(path)) {
      type = SEQ_PARTICLE_BIN;
      return true;
    }
    // Reached only after the particle probe has said no, so that a mesh file gets its own
    // explanation instead of the general invalid-file message.
    if (FileStartsWithMagic(path, MESH_BIN_MAGIC)) {
      ShowMessage(
          "The selected .bin file belongs to a mesh sequence. Please select a particle .bin "
          "sequence!");
      return false;
    }
    ShowMessage("Invalid particle file: %s", path.c_str());
    return true;
  }
  if (EndsWith(path, ".pxy", false)) {
    type = SEQ_PARTICLE_PXY;
    return true;
  }
  if (EndsWith(path, ".hxc", false)) {
    type = SEQ_PARTICLE_HXC;
    return true;
  }
  ShowMessage("Only .bin, .pxy or .hxc extension is accepted as particle file.");
  return false;
}

std::string SequenceDisplayName(const std::string& prefix) {
  std::string name = prefix;
  while (!name.empty() && name.back() == '_') name.pop_back();
  // "smoke__" gives "smoke"; a prefix of nothing but underscores gives an empty string.
  return name;
}

void ApplySequenceName(HostObject op, HostContainer bc, const std::string& prefix, HostNode group) {
  std::string name = SequenceDisplayName(prefix);
  bc.SetText(PI_SEQUENCE_NAME, name);
  // The container already holds the name without "HX_" at this point: "smoke_" is stored as
  // "smoke" and the object becomes "HX_smoke".
  if (name.compare(0, 3, "HX_") != 0) name = "HX_" + name;
  op.SetName(name);
  if (group) group.SetName(name);
}

}  // namespace hyxel
