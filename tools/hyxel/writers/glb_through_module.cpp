// The .glb writer of `hyxel convert`, which runs in the writer module.

#include "tools/hyxel/converters/mesh_export.h"
#include "tools/hyxel/writer_module.h"

namespace hyxel::tool {

bool WriteGlb(std::FILE* file, const ExportMesh& mesh, std::string& error) {
  const WriterModule* module = LoadWriterModule(error);
  if (module == nullptr) return false;
  if (module->writeGlb == nullptr) {
    error = "the writer module was built without its .glb writer";
    return false;
  }
  return module->writeGlb(file, mesh, error);
}

}  // namespace hyxel::tool
