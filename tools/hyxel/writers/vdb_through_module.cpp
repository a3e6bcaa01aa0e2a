// The .vdb output of `hyxel convert`: the frame is read here, and the writer module
// (converters/vdb/particles_vdb.cpp inside it) builds and writes the points grid.

#include "tools/hyxel/converters/particle_table.h"
#include "tools/hyxel/writer_module.h"

namespace hyxel::tool {

namespace {

class ParticleVdbThroughModule : public ParticleConverter {
 public:
  std::string_view extension() const override { return "vdb"; }
  std::string_view description() const override {
    return "OpenVDB points grid with every attribute";
  }

 protected:
  bool Write(const ParticleTable& table, const std::string& output, const ConvertOptions& options,
             std::string& error) const override {
    const WriterModule* module = LoadWriterModule(error);
    if (module == nullptr) {
      error = output + ": " + error;
      return false;
    }
    if (module->writeParticleVdb == nullptr) {
      error = output + ": the writer module was built without its .vdb writer";
      return false;
    }
    return module->writeParticleVdb(table, output, options, error);
  }
};

}  // namespace

HYXEL_REGISTER_CONVERTER(ParticleVdbThroughModule);

}  // namespace hyxel::tool
