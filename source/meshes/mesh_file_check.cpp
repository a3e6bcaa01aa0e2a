/*
 * Tells from a picked file's extension, and for ".bin" also from its content, which mesh sequence
 * type it gives, and makes the shown name from the file prefix.
 */
#include "source/meshes/mesh_file_check.h"

#include "formats/meshes/mesh_bin_file.h"
#include "formats/sequence_type.h"
#include "plugin/host_utilities.h"
#include "utilities/particle_probe.h"
#include "utilities/text_utils.h"

namespace hyxel {

bool CheckMeshFile(const std::string& path, std::int32_t& type) {
  if (path.empty()) return false;
  if (EndsWith(path, ".bin", false)) {
    if (IsMeshBinFile(path)) {
      type = SEQ_MESH_BIN;
      return true;
    }
    // Tested only after the mesh check failed, to give a clearer reason. `type` keeps its old
    // value on a refusal.
    if (IsParticleBinFile(path)) {
      ShowMessage(
          "The selected .bin file belongs to a particle sequence. Please select a mesh .bin "
          "sequence!");
      return false;
    }
    ShowMessage("Invalid mesh file: %s", path.c_str());
    // Its frames load as empty, but as mesh BIN frames, whatever the sequence was before.
    type = SEQ_MESH_BIN;
    return true;
  }
  if (EndsWith(path, ".md", false)) {
    type = SEQ_MESH_MD;
    return true;
  }
  ShowMessage("Only .bin or .md extension is accepted as a mesh file.");
  return false;
}

std::string MeshSequenceName(const std::string& prefix) {
  // "melt__" gives "melt", and a prefix of underscores alone gives an empty name.
  std::string name = prefix;
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace hyxel
