// The reference host's own share of playing a frame of particles, without the importer:
// what the host does for each frame an importer hands over, and the count and bounds that
// `hyxel import` asks of it afterwards.
//
//   bench_host_particle_frame
// BM_HostFrameBookkeeping/N: the frame's particles all freed, N fresh ones allocated, put
// in the importer's group and given their arrays to write in place, with the channels an
// import of every field makes. BM_SummarizeGroup/N: the count and bounds of a group of N
// particles whose positions were written in place.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/host.h"
#include "host/interface_table.h"
#include "host/node.h"
#include "host/particle_system.h"

namespace hyxel {
namespace {

// A document whose particle system holds `count` particles in one group, positions,
// velocities and masses written through the compact arrays, and the channels of an import.
struct HostFrame {
  host::Host host;
  host::Document& document = host.NewDocument();
  const HxParticleService& p = host::ParticleServiceTable();
  HxNode* system = host::InterfaceTable().document->find_scene_hook(
      reinterpret_cast<HxDocument*>(&document), HX_TYPE_PARTICLE_SYSTEM);
  HxNode* group = nullptr;
  std::vector<std::int32_t> ids;

  explicit HostFrame(std::int32_t count) : ids(static_cast<std::size_t>(count)) {
    group = p.alloc_group(system);
    p.insert_group(system, group, nullptr, 2);
    for (const char* name : {"v0", "v1", "v2", "v3"}) p.add_channel(system, HX_VALUE_VECTOR, name);
    for (const char* name : {"i0", "i1", "i2"}) p.add_channel(system, HX_VALUE_INT32, name);
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"}) {
      p.add_channel(system, HX_VALUE_REAL, name);
    }
    Play();
  }

  // One frame as the importer without id matching plays it.
  void Play() {
    host::ParticleSystem& particles = *document.particleSystem();
    const auto count = static_cast<std::int32_t>(ids.size());
    particles.FreeMany(count, ids.data());
    particles.Allocate(count, ids.data());
    particles.SetGroups(count, ids.data(), reinterpret_cast<host::Node*>(group));
    HxParticleCompactArrays arrays{};
    if (!particles.CompactArrays(ids.front(), count, arrays)) return;
    for (std::int32_t i = 0; i < count; ++i) {
      arrays.positions[i] = {i * 0.5, -i * 0.25, 3.0};
      arrays.masses[i] = 1.0f;
    }
  }
};

void BM_HostFrameBookkeeping(benchmark::State& state) {
  HostFrame frame(static_cast<std::int32_t>(state.range(0)));
  host::ParticleSystem& particles = *frame.document.particleSystem();
  const auto count = static_cast<std::int32_t>(frame.ids.size());
  auto* group = reinterpret_cast<host::Node*>(frame.group);
  for (auto _ : state) {
    particles.FreeMany(count, frame.ids.data());
    particles.Allocate(count, frame.ids.data());
    particles.SetGroups(count, frame.ids.data(), group);
    HxParticleCompactArrays arrays{};
    benchmark::DoNotOptimize(particles.CompactArrays(frame.ids.front(), count, arrays));
    benchmark::DoNotOptimize(arrays);
  }
  if (particles.GroupParticleCount(group) != count) state.SkipWithError("particles lost");
}
BENCHMARK(BM_HostFrameBookkeeping)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SummarizeGroup(benchmark::State& state) {
  HostFrame frame(static_cast<std::int32_t>(state.range(0)));
  const host::ParticleSystem& particles = *frame.document.particleSystem();
  const auto* group = reinterpret_cast<const host::Node*>(frame.group);
  for (auto _ : state) {
    const host::GroupSummary summary = particles.SummarizeGroup(group, false);
    benchmark::DoNotOptimize(summary);
    if (summary.count != state.range(0)) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_SummarizeGroup)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
