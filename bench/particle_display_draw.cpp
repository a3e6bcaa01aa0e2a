// Drawing a 1,000,000-particle frame as points coloured by speed through the importer's
// draw call in the reference host, against reading that frame with the format reader.
//
//   bench_particle_display_draw
// BM_DrawColouredPoints should cost at most twice BM_ReadFrame: the frame is in the cache
// already, so the draw is the colouring and the recorded points.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/particles/particle_file.h"
#include "host/drawing.h"
#include "host/host.h"
#include "host/view.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 1'000'000;

// Two frames (0 and 1), written once per process in the temporary folder.
const std::string& FramePath() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / "hyxel-bench-display";
    std::filesystem::create_directories(dir);
    std::vector<BinParticle> particles(static_cast<std::size_t>(kParticles));
    for (std::int64_t id = 1; id <= kParticles; ++id) {
      BinParticle& p = particles[static_cast<std::size_t>(id - 1)];
      p = testing::MakeBinParticle(id);
      p.velocity[0] = static_cast<float>(id % 1000) * 0.01f;
    }
    testing::WriteBinFrame((dir / "drops_00000.bin").string(), 12, particles);
    testing::WriteBinFrame((dir / "drops_00001.bin").string(), 12, particles);
    return (dir / "drops_00000.bin").string();
  }();
  return path;
}

void BM_ReadFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto handle = OpenParticleFile(FramePath(), false, SEQ_PARTICLE_BIN);
    if (handle == nullptr || ReadParticleFrame(handle.get(), 100.0f) != 1) {
      state.SkipWithError("the frame did not read");
      return;
    }
    CloseParticleFile(handle.get());
    benchmark::DoNotOptimize(LoadedParticleCount(handle.get()));
    FreeParticleFile(std::move(handle));
  }
}

void BM_DrawColouredPoints(benchmark::State& state) {
  host::Host host;
  if (!host.Start(HYXEL_PLUGIN_LIBRARY)) {
    state.SkipWithError("the plug-in library did not start");
    return;
  }
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  host::Node* op = host.Alloc(1026261);
  doc.InsertLast(op);
  op->data().SetFilename(1005, FramePath());
  op->data().SetInt32(1048, 1);  // points
  op->data().SetInt32(1051, 1);  // coloured by speed
  host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  doc.SetFrame(0);
  doc.Execute();
  for (auto _ : state) {
    doc.view().ClearRecording();
    host::DrawDocument(doc, doc.view());
    if (doc.view().recording().points.size() != static_cast<std::size_t>(kParticles)) {
      state.SkipWithError("not every particle was drawn");
      return;
    }
  }
}

BENCHMARK(BM_ReadFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawColouredPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
