// Reading a mesh BIN frame of 1,000,000 triangles over 500,000 vertices with three weights,
// texture and velocities, against the plain cost of reading the same file's bytes into a
// fresh buffer and passing over them once.
//
//   bench_mesh_bin_read
// Compare BM_ReadMeshBin/100 with BM_ReadFileBytes; peakBytes is the most memory held
// during one read, loadedBytes what the loaded mesh itself takes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bench/particle_allocations.h"
#include "formats/meshes/mesh_handle.h"
#include "tests/support/mesh_fixtures.h"

namespace hyxel {
namespace {

constexpr std::int32_t kVertices = 500'000;
constexpr std::int32_t kTriangles = 1'000'000;

// The frame is written once per process, in the temporary folder.
const std::string& FramePath() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "hyxel-bench-surface.bin";
    testing::WriteMeshBinFixture(file.string(), {kVertices, kTriangles, 3, true});
    return file.string();
  }();
  return path;
}

void BM_ReadFileBytes(benchmark::State& state) {
  const std::string& path = FramePath();
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
    const std::size_t got = std::fread(bytes.get(), 1, size, file);
    std::fclose(file);
    // One pass, eight bytes at a time.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 8 <= got; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.get() + i, 8);
      sum += word;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ReadMeshBin(benchmark::State& state) {
  const std::string& path = FramePath();
  const auto percent = static_cast<float>(state.range(0));
  auto& allocations = bench::Allocations();
  std::size_t peak = 0, loaded = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.current;
    allocations.ResetPeak();
    auto handle = OpenMeshFile(path, false, SEQ_MESH_BIN);
    if (ReadMeshFrame(handle.get(), percent) != 1) {
      state.SkipWithError(std::string(MeshFileError(handle.get())).c_str());
      break;
    }
    peak = allocations.peak - before;
    const MeshBinRecord& r = *handle->bin;
    loaded = r.vertices.size() * sizeof(MeshBinVertex) + r.weights.size() * sizeof(float) +
             r.faces.size() * sizeof(MeshFace);
    benchmark::DoNotOptimize(r.faces.data());
    FreeMesh(std::move(handle));
  }
  state.counters["peakBytes"] = static_cast<double>(peak);
  state.counters["loadedBytes"] = static_cast<double>(loaded);
  state.counters["extraBytes"] = static_cast<double>(peak - loaded);
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshBin)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
