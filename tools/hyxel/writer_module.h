#pragma once
// The writers that need large libraries (glTF binary through tinygltf, OpenVDB points grids)
// live in a module of their own, libhyxel_writers.so, which `hyxel` loads only when such a
// file is written: every other run starts without resolving those libraries' symbols.
// Built beside the program (<build>/tools/hyxel/) and installed beside the plug-in library
// (<prefix>/lib/hyxel/).

#include <cstdio>
#include <string>

#include "tools/hyxel/converter.h"

namespace hyxel::tool {

struct ExportMesh;
struct ParticleTable;

// What the module gives: each writer, null when the module was built without its library.
struct WriterModule {
  bool (*writeGlb)(std::FILE* file, const ExportMesh& mesh, std::string& error) = nullptr;
  bool (*writeParticleVdb)(const ParticleTable& table, const std::string& output,
                           const ConvertOptions& options, std::string& error) = nullptr;
};

// The module's entry, which the loader looks up by this name.
#define HYXEL_WRITER_MODULE_ENTRY "hyxel_writer_module"
using WriterModuleEntry = const WriterModule* (*)();

// Loads the module once (thread-safe) and answers its writers; null with `error` saying
// where it looked or why the module did not load. The module stays loaded until exit.
const WriterModule* LoadWriterModule(std::string& error);

}  // namespace hyxel::tool
