// Importing one mesh BIN frame of 1,000,000 triangles (with velocities, three weights and
// texture coordinates, so every map and the UV tag are built) into a polygon object through
// the mesh importer in the reference host, against just reading the same frame.
//
//   bench_mesh_import
// Compare BM_ImportFrame with BM_ReadFrame: the target is at most twice the reading time.
// Each importer iteration changes the frame, so the frame is read and built again.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "formats/meshes/mesh_handle.h"
#include "host/host.h"
#include "tests/support/mesh_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int32_t kTriangles = 1'000'000;
constexpr std::int32_t kVertices = 500'000;

std::string FrameName(const std::filesystem::path& folder, int frame) {
  return (folder / ("surface_000" + std::to_string(frame) + ".bin")).string();
}

// Frames 1 and 2, written once per process in the temporary folder.
const std::filesystem::path& SequenceFolder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "hyxel-bench-mesh-import";
    std::filesystem::create_directories(dir);
    for (int frame = 1; frame <= 2; ++frame) {
      testing::WriteMeshBinFixture(
          FrameName(dir, frame),
          {.vertexCount = kVertices, .faceCount = kTriangles, .weightCount = 3, .velocity = true});
    }
    return dir;
  }();
  return folder;
}

void BM_ReadFrame(benchmark::State& state) {
  const std::string path = FrameName(SequenceFolder(), 1);
  for (auto _ : state) {
    auto handle = OpenMeshFile(path, false, SEQ_MESH_BIN);
    if (handle == nullptr || ReadMeshFrame(handle.get(), 100.0f) != 1) {
      state.SkipWithError("the frame did not read");
      return;
    }
    CloseMeshFile(handle.get());
    benchmark::DoNotOptimize(MeshKeptFaceCount(handle.get()));
    FreeMesh(std::move(handle));
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_ImportFrame(benchmark::State& state) {
  host::Host host;
  if (!host.Start(HYXEL_PLUGIN_LIBRARY)) {
    state.SkipWithError("the plug-in library did not start");
    return;
  }
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  host::Node* op = host.Alloc(1026266);
  doc.InsertLast(op);
  op->data().SetFilename(5002, FrameName(SequenceFolder(), 1));
  host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  int frame = 1;
  for (auto _ : state) {
    doc.SetFrame(frame);
    doc.Execute();
    if (op->cache() == nullptr || op->cache()->polygons().size() != kTriangles) {
      state.SkipWithError("the importer built no mesh");
      return;
    }
    frame = 3 - frame;
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

BENCHMARK(BM_ReadFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
