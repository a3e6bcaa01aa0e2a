// Wavefront OBJ: "v" per vertex, "vt" per vertex when the frame has texture coordinates, and
// triangles "f a b c" (or "f a/a b/b c/c"), indices counted from 1. Numbers are written with
// nine significant digits, enough to read every float back exactly.

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/hyxel/converters/mesh_export.h"

namespace hyxel::tool {

bool WriteObj(std::FILE* file, const ExportMesh& mesh, std::string& error) {
  bool ok = std::fputs("# written by hyxel\n", file) >= 0;
  for (const auto& p : mesh.positions) {
    ok = ok && std::fprintf(file, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]) > 0;
  }
  for (const auto& t : mesh.uvs) ok = ok && std::fprintf(file, "vt %.9g %.9g\n", t[0], t[1]) > 0;
  const bool textured = !mesh.uvs.empty();
  for (const auto& f : mesh.faces) {
    const long a = f[0] + 1L, b = f[1] + 1L, c = f[2] + 1L;
    ok = ok && (textured ? std::fprintf(file, "f %ld/%ld %ld/%ld %ld/%ld\n", a, a, b, b, c, c)
                         : std::fprintf(file, "f %ld %ld %ld\n", a, b, c)) > 0;
    if (!ok) break;
  }
  if (!ok) error = std::string("write failed: ") + std::strerror(errno);
  return ok;
}

}  // namespace hyxel::tool
