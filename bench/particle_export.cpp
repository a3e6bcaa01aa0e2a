// Exporting 100 frames of 100,000 particles through the particle exporter's dialog in the
// reference host, against writing the same frames with the format writer alone.
//
//   bench_particle_export
// Compare BM_ExportThroughExporter with BM_WriteFrames: each iteration writes all 100 frames.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "host/host.h"
#include "host/interface_table.h"
#include "host/particle_system.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel {
namespace {

// Both benchmarks use these sizes, so an iteration of either covers 100 * 100,000 = 10,000,000
// particles and their item rates compare directly.
constexpr std::int32_t kFrames = 100;
constexpr std::int32_t kParticles = 100'000;

// The folder is created on the first call and the path is kept for the rest of the process. Both
// benchmarks write here; the prefixes "writer_" and "exporter_" keep their frames apart.
const std::filesystem::path& OutputFolder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "hyxel-bench-export";
    std::filesystem::create_directories(dir);
    return dir;
  }();
  return folder;
}

std::string FrameName(const std::string& prefix, std::int32_t frame) {
  // The name must fit with its terminator: "writer_" and frame 7 give writer_00007.bin, 16
  // characters. snprintf cuts a prefix longer than 54 characters into the digits or extension, and
  // frames could then share a name.
  char name[64];
  std::snprintf(name, sizeof name, "%s%05d.bin", prefix.c_str(), frame);
  return (OutputFolder() / name).string();
}

void BM_WriteFrames(benchmark::State& state) {
  std::vector<BinParticle> particles;
  particles.reserve(kParticles);
  // Ids start at 1, as in FillGroup, so both benchmarks start from the same particles. Building
  // them before the loop keeps that cost out of the timing.
  for (std::int64_t id = 1; id <= kParticles; ++id)
    particles.push_back(testing::MakeBinParticle(id));
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < kFrames; ++frame) {
      auto record = OpenBinParticleFile(FrameName("writer_", frame), true);
      if (!record) {
        state.SkipWithError("a frame file did not open");
        return;
      }
      record->name = "splash";
      record->version = 12;
      record->frame = frame;
      record->fps = 25;
      record->particleCount = kParticles;
      // The record is given up after each frame, so each one gets its own copy of the particles;
      // that copy is part of the measured time.
      record->particles = particles;
      if (WriteBinParticleFile(record.get()) != 1) {
        state.SkipWithError(record->error.c_str());
        return;
      }
      FreeBinParticleFile(std::move(record));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kParticles);
}

// A particle group of 100,000 particles with the data channels an imported sequence has.
void FillGroup(host::Document& doc) {
  const HxParticleService& service = host::ParticleServiceTable();
  host::ParticleSystem& system = *doc.particleSystem();
  // The service table works on HxNode pointers and the host on its own node types, so the hook is
  // cast here and the group is cast back for SetGroups.
  auto* hook = reinterpret_cast<HxNode*>(&system.hook());
  HxNode* group = service.alloc_group(hook);
  host::InterfaceTable().node->set_name(group, "splash");
  service.insert_group(hook, group, nullptr, 2);
  std::vector<std::int32_t> ids(kParticles);
  system.Allocate(kParticles, ids.data());
  system.SetGroups(kParticles, ids.data(), reinterpret_cast<host::Node*>(group));
  std::vector<HxVector> positions, velocities;
  for (std::int32_t i = 0; i < kParticles; ++i) {
    const BinParticle p = testing::MakeBinParticle(i + 1);
    // Positions are scaled by 100 but velocities are not: a coordinate of 0.5 becomes 50, a
    // velocity of 0.5 stays 0.5.
    positions.push_back({100.0 * p.position[0], 100.0 * p.position[1], 100.0 * p.position[2]});
    velocities.push_back({p.velocity[0], p.velocity[1], p.velocity[2]});
  }
  system.SetPositions(kParticles, ids.data(), positions.data());
  system.SetVelocities(kParticles, ids.data(), velocities.data());
  const std::pair<const char*, std::int32_t> channels[] = {
      {"force", HX_VALUE_VECTOR},   {"vorticity", HX_VALUE_VECTOR}, {"normal", HX_VALUE_VECTOR},
      {"texture", HX_VALUE_VECTOR}, {"neighbors", HX_VALUE_INT32},  {"infobit", HX_VALUE_INT32},
      {"isolation", HX_VALUE_REAL}, {"viscosity", HX_VALUE_REAL},   {"density", HX_VALUE_REAL},
      {"pressure", HX_VALUE_REAL},  {"temperature", HX_VALUE_REAL}, {"id", HX_VALUE_INT32}};
  // This only adds the channels; no values are set for them here.
  for (const auto& [name, type] : channels) service.add_channel(hook, type, name);
}

void BM_ExportThroughExporter(benchmark::State& state) {
  host::Host host;
  if (!host.Start(HYXEL_PLUGIN_LIBRARY)) {
    state.SkipWithError("the plug-in library did not start");
    return;
  }
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  FillGroup(doc);
  for (auto _ : state) {
    std::string status;
    // The dialog's answers are queued before the command that opens it, once per iteration. The
    // handler fills status by reference, so status must outlive ExecuteCommand; if the handler
    // never runs, status stays empty and the check below stops the benchmark.
    host.dialogs().QueueModal([&](host::Dialog& d) {
      d.Enter(10104, OutputFolder().string());
      d.Enter(10105, "exporter_");
      d.EnterInt(10106, 5);
      d.EnterInt(10107, 0);
      d.EnterInt(10108, kFrames - 1);
      d.EnterInt(10109, 1);
      d.Press(10111);
      // Read after the press, so the text reflects the outcome of the export.
      status = d.Text(10110);
    });
    host.ExecuteCommand(1026262);
    if (status != "Ready") {
      state.SkipWithError(("the export said: " + status).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kParticles);
}

BENCHMARK(BM_WriteFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportThroughExporter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
