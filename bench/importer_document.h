#pragma once
// A reference host running the plug-in library with one document (25 fps, a particle system)
// that holds a particle importer showing one frame file: the set-up of the benchmarks that
// drive the importer.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/host.h"

namespace hyxel::bench {

inline constexpr std::int32_t kParticleImporter = 1026261;
inline constexpr std::int32_t kImporterFile = 1005;

struct ImporterDocument {
  // `settings` may change the importer's parameters before they are announced.
  explicit ImporterDocument(const std::string& framePath,
                            const std::function<void(host::Container&)>& settings = {}) {
    // HYXEL_BENCH_PLUGIN names another build of the library, to measure before and after.
    const char* other = std::getenv("HYXEL_BENCH_PLUGIN");
    started = host.Start(other != nullptr && *other != '\0' ? other : HYXEL_PLUGIN_LIBRARY);
    if (!started) return;
    doc = &host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
    op = host.Alloc(kParticleImporter);
    doc->InsertLast(op);
    op->data().SetFilename(kImporterFile, framePath);
    if (settings) settings(op->data());
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  // False when the library did not start: the benchmark skips then.
  explicit operator bool() const { return started; }
  // Sets the document to `frame` and evaluates it.
  void EvaluateAt(std::int32_t frame) {
    doc->SetFrame(frame);
    doc->Execute();
  }

  host::Host host;
  bool started = false;
  host::Document* doc = nullptr;
  host::Node* op = nullptr;
};

}  // namespace hyxel::bench
