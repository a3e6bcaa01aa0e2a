// Reading a 1,000,000-particle version-12 particle BIN frame into numpy through the hyxel
// Python module, against reading the same frame from C++.
//
//   bench_python_particle_read
// BM_ReadFromPython / BM_ReadFromCpp is the cost of going through Python: the call, the
// header dict and the column arrays (views of the loaded records, so no copy).

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <string>

#include "bench/bin_particle_frames.h"
#include "formats/particles/bin_particle_file.h"

namespace py = pybind11;

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 1'000'000;

void BM_ReadFromCpp(benchmark::State& state) {
  const std::string& path = bench::SplashBinFrame();
  for (auto _ : state) {
    auto record = OpenBinParticleFile(path, false);
    if (ReadBinParticleFrame(record.get(), 100.0f) != 1) {
      state.SkipWithError(record->error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record->particles.data());
    FreeBinParticleFile(std::move(record));
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

// read_particles, then every column taken out of the frame, as a script does.
void BM_ReadFromPython(benchmark::State& state) {
  const std::string& path = bench::SplashBinFrame();
  py::module_ hyxel = py::module_::import("hyxel");
  py::object read = hyxel.attr("read_particles");
  for (auto _ : state) {
    py::object frame = read(path);
    py::dict columns = frame.attr("columns");
    py::object positions = columns["position"];
    py::object ids = columns["id"];
    benchmark::DoNotOptimize(positions.ptr());
    benchmark::DoNotOptimize(ids.ptr());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_ReadFromCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromPython)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

int main(int argc, char** argv) {
  py::scoped_interpreter interpreter;
  py::module_::import("sys").attr("path").attr("insert")(0, HYXEL_PYTHON_MODULE_DIR);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
