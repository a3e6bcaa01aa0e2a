// The particle graph node in the reference host: an importer showing 100,000 particles with a
// graph tag that holds the node and a recording sink fed by one or eight of its outputs.
//
//   bench_particle_node_graph
// outputs:0/newFrame:1 is the importer's transfer alone (a new frame each time, no graph);
// outputs:N/newFrame:1 adds the graph; outputs:N/newFrame:0 runs the graph on a frame already
// transferred, so its items_per_second (particles) gives the node's cost per particle.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bin_particle_frames.h"
#include "bench/importer_document.h"
#include "host/graph.h"

namespace hyxel {
namespace {

constexpr std::int64_t kParticles = 100'000;
constexpr std::int32_t kNode = 1026267;
constexpr std::int32_t kPositionPort = 8002;

// Node outputs with the sink inputs they feed: position alone, or eight of different types.
struct Feed {
  std::int32_t output;
  std::int32_t valueType;
};
constexpr Feed kFeeds[] = {
    {kPositionPort, HX_VALUE_VECTOR},
    {8001, HX_VALUE_PARTICLE},
    {8004, HX_VALUE_VECTOR},
    {8007, HX_VALUE_INT32},
    {8010, HX_VALUE_REAL},
    {8013, HX_VALUE_REAL},
    {8015, HX_VALUE_REAL},
    {8017, HX_VALUE_INT32},
};

// Adds the graph tag, the node and a sink fed by the first `feeds` of kFeeds.
host::Node* AddNodeGraph(host::Host& host, host::Node* op, std::int64_t feeds) {
  host::Graph* graph = host::GraphOf(host.MakeTag(op, HX_TYPE_TAG_GRAPH, nullptr));
  host::Node* node = graph->AddNode(kNode);
  host::Node* sink = graph->AddNode(HX_TYPE_GRAPH_SINK);
  if (node == nullptr || sink == nullptr) return nullptr;
  for (std::int64_t k = 0; k < feeds; ++k) {
    const Feed& feed = kFeeds[k];
    host::GraphPort* output = graph->FindPort(node, HX_PORT_OUTPUT, feed.output);
    if (output == nullptr) output = graph->AddPort(node, HX_PORT_OUTPUT, feed.output);
    host::GraphPort* input = graph->AddPort(sink, HX_PORT_INPUT, static_cast<std::int32_t>(k + 1),
                                            HX_PORT_VISIBLE, feed.valueType);
    if (!graph->Connect(output, input)) return nullptr;
  }
  return sink;
}

// One evaluation per iteration. Arguments: the node outputs fed to the sink (0: no graph), and
// whether each evaluation moves between frames 0 and 1 so the importer transfers a frame.
void BM_Evaluate(benchmark::State& state) {
  const std::int64_t feeds = state.range(0);
  const bool newFrame = state.range(1) != 0;
  bench::ImporterDocument scene(bench::ParticleFrames(kParticles, 2));
  if (!scene) return state.SkipWithError("the plug-in library did not start");
  host::Node* sink = feeds > 0 ? AddNodeGraph(scene.host, scene.op, feeds) : nullptr;
  if (feeds > 0 && sink == nullptr) return state.SkipWithError("the graph could not be built");
  std::int32_t frame = 0;
  scene.EvaluateAt(frame);  // the first evaluation sets up the particle system and the cache
  for (auto _ : state) {
    if (newFrame) frame = 1 - frame;
    scene.EvaluateAt(frame);
    if (sink != nullptr) {
      const host::Graph* graph = host::GraphHolding(sink);
      if (graph == nullptr ||
          static_cast<std::int64_t>(graph->Records(sink).size()) != kParticles) {
        state.SkipWithError("the sink did not receive every particle");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_Evaluate)
    ->ArgNames({"outputs", "newFrame"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hyxel

BENCHMARK_MAIN();
