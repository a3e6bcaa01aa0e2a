// Reading a mesh BIN frame of 1,000,000 triangles over 500,000 vertices with three weights,
// texture and velocities, against the plain cost of reading the same file's bytes into a
// fresh buffer and passing over them once.
//
//   bench_mesh_bin_read
// Compare BM_ReadMeshBin/100 with BM_ReadFileBytes; peakBytes is the most memory held
// during one read, loadedBytes what the loaded mesh itself takes. BM_CheckAgainstFread runs
// `hyxel check` of the frame eight times in one process and reads the file eight times into
// fresh buffers, in turn in each iteration; its counter `ratio` is the check's time over the
// reads'.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/frame_read_memory.h"
#include "bench/read_file_bytes.h"
#include "bench/run_tool.h"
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
  bench::ReadFileBytes(state, FramePath());
}

void BM_ReadMeshBin(benchmark::State& state) {
  const std::string& path = FramePath();
  const auto percent = static_cast<float>(state.range(0));
  bench::MeasureFrameReads(state, [&]() -> std::optional<std::size_t> {
    auto handle = OpenMeshFile(path, false, SEQ_MESH_BIN);
    if (ReadMeshFrame(handle.get(), percent) != 1) {
      state.SkipWithError(std::string(MeshFileError(handle.get())).c_str());
      return std::nullopt;
    }
    const MeshBinRecord& r = *std::get<const MeshBinRecord*>(handle->Record());
    const std::size_t loaded = r.vertices.size() * sizeof(MeshBinVertex) +
                               r.weights.size() * sizeof(float) + r.faces.size() * sizeof(MeshFace);
    benchmark::DoNotOptimize(r.faces.data());
    FreeMesh(std::move(handle));
    return loaded;
  });
}

void BM_CheckAgainstFread(benchmark::State& state) {
  const std::string& path = FramePath();
  bench::CheckEightTimesAgainst(state, path, [&path] {
    for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(bench::ReadWholeFile(path));
    return true;
  });
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshBin)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAgainstFread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
