// Building the render copies of the particle importer (one sphere and an instance per
// further particle, coloured through the particle material) for 10,000 and 100,000
// particles in the reference host.
//
//   bench_render_copies_build
// The build should grow linearly: 100,000 copies at most 12 times the cost of 10,000.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/render.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

const std::string& FramePath(std::int64_t count) {
  static std::string paths[2];
  std::string& path = paths[count > 10'000 ? 1 : 0];
  if (path.empty()) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("hyxel-bench-copies-" + std::to_string(count));
    std::filesystem::create_directories(dir);
    std::vector<BinParticle> particles(static_cast<std::size_t>(count));
    for (std::int64_t id = 1; id <= count; ++id) {
      BinParticle& p = particles[static_cast<std::size_t>(id - 1)];
      p = testing::MakeBinParticle(id);
      p.velocity[0] = static_cast<float>(id % 1000) * 0.01f;
    }
    testing::WriteBinFrame((dir / "drops_00000.bin").string(), 12, particles);
    testing::WriteBinFrame((dir / "drops_00001.bin").string(), 12, particles);
    path = (dir / "drops_00000.bin").string();
  }
  return path;
}

void BM_BuildRenderCopies(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  host::Host host;
  if (!host.Start(HYXEL_PLUGIN_LIBRARY)) {
    state.SkipWithError("the plug-in library did not start");
    return;
  }
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  host::Node* op = host.Alloc(1026261);
  doc.InsertLast(op);
  op->data().SetFilename(1005, FramePath(count));
  op->data().SetInt32(1051, 1);  // coloured by speed
  host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  HxButtonMessage button{1070};  // the particle material
  host.SendMessage(op, HX_MSG_BUTTON, &button);
  host::NotifyRender(host, doc, true);
  doc.SetFrame(0);
  doc.Execute();  // the transfer; every evaluation during the render builds the copies again
  for (auto _ : state) {
    doc.Execute();
    if (static_cast<std::int64_t>(op->Children().size()) != count) {
      state.SkipWithError("not every particle has a copy");
      return;
    }
  }
  host::NotifyRender(host, doc, false);
}

BENCHMARK(BM_BuildRenderCopies)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
