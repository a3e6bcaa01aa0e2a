// Playing an SD scene of 1,000 frames and 50 objects (every fifth vertex-animated, 100
// vertices) through an SD reader and its animation objects in the reference host, against
// reading the same frames in order with the format's readers. Target: playing costs at most
// 3 times reading.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_read.h"
#include "host/host.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace hyxel;

constexpr std::int32_t kFrames = 1000;
constexpr std::int32_t kObjects = 50;
constexpr std::int32_t kSDAnim = 1026265;
constexpr std::int32_t kSDReader = 1028472;

const testing::SDFixture& Scene() {
  static const testing::SDFixture fixture = [] {
    testing::SDFixture scene;
    scene.firstFrame = 0;
    scene.lastFrame = kFrames - 1;
    for (int i = 0; i < kObjects; ++i) {
      const bool vertexMode = i % 5 == 4;
      scene.objects.push_back(
          {"object_" + std::to_string(i), std::uint8_t{vertexMode}, vertexMode ? 100 : 8, 12, ""});
    }
    return scene;
  }();
  return fixture;
}

const std::string& ScenePath() {
  static testing::TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.File("scene.sd");
    testing::WriteSDFixture(file, Scene());
    return file;
  }();
  return path;
}

// Every frame block, in order, read with the sequential readers.
void BM_SDReadFramesInOrder(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<SDFile> file = OpenSDFile(ScenePath(), false);
    std::vector<SDObjectHeader> objects;
    if (file == nullptr || !ReadSDHeader(*file) || !ReadSDObjectHeaders(*file, objects)) {
      state.SkipWithError("the scene does not read");
      return;
    }
    SDFrameBlock block;
    for (std::int32_t k = 0; k < kFrames; ++k) {
      if (!ReadSDFrameBlock(*file, objects, block)) {
        state.SkipWithError(file->error.c_str());
        return;
      }
      benchmark::DoNotOptimize(block.objects.data());
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SDReadFramesInOrder)->Unit(benchmark::kMillisecond);

// The same frames played in a document: a reader, one polygon object per file object below
// it, each with its animation object.
void BM_SDPlayThroughReader(benchmark::State& state) {
  host::Host host;
  if (!host.Start(HYXEL_PLUGIN_LIBRARY)) {
    state.SkipWithError("the plug-in library did not start");
    return;
  }
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = false, .folder = ""});
  host::Node* reader = host.Alloc(kSDReader);
  reader->data().SetFilename(6001, ScenePath());
  doc.InsertLast(reader);
  for (const testing::SDFixtureObject& object : Scene().objects) {
    host::Node* op = host.Alloc(HX_TYPE_POLYGON);
    op->SetName(object.name);
    op->points().assign(static_cast<std::size_t>(object.vertexCount), HxVector{0, 0, 0});
    doc.InsertLast(op, reader);
    host::Node* anim = host.Alloc(kSDAnim);
    anim->data().SetFilename(6001, ScenePath());
    doc.InsertLast(anim, op);
  }
  for (auto _ : state) {
    for (std::int32_t frame = 0; frame < kFrames; ++frame) {
      doc.SetFrame(frame);
      doc.Execute();
    }
    benchmark::DoNotOptimize(reader->down()->localMatrix());
  }
  if (reader->data().GetInt32(6011) != kFrames - 1) state.SkipWithError("the frames did not play");
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SDPlayThroughReader)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
