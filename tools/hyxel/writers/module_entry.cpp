// The entry of libhyxel_writers.so: the writers built into it, by the interface `hyxel`
// loads (tools/hyxel/writer_module.h).

#include "formats/particles/particle_file.h"
#include "tools/hyxel/converters/mesh_export.h"
#include "tools/hyxel/converters/particle_table.h"
#include "tools/hyxel/writer_module.h"

namespace hyxel::tool {

namespace {

#ifdef HYXEL_HAVE_OPENVDB
// The module's own registry holds its .vdb converter (converters/vdb/particles_vdb.cpp).
bool WriteParticleVdb(const ParticleTable& table, const std::string& output,
                      const ConvertOptions& options, std::string& error) {
  const auto* converter =
      static_cast<const ParticleConverter*>(FindConverter("vdb", SEQ_PARTICLE_BIN));
  return converter->WriteTable(table, output, options, error);
}
#endif

WriterModule MakeWriters() {
  WriterModule writers;
#ifdef HYXEL_HAVE_TINYGLTF
  writers.writeGlb = WriteGlb;
#endif
#ifdef HYXEL_HAVE_OPENVDB
  writers.writeParticleVdb = WriteParticleVdb;
#endif
  return writers;
}

}  // namespace

}  // namespace hyxel::tool

extern "C" __attribute__((visibility("default"))) const hyxel::tool::WriterModule*
hyxel_writer_module() {
  static const hyxel::tool::WriterModule writers = hyxel::tool::MakeWriters();
  return &writers;
}
