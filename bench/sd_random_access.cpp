// SD scene reading: frame k through SDStream costs the same for the first and the last frame,
// reading every frame in order costs little more than reading the file's bytes, and a frame
// of one very large vertex-animated object read through SDStream, against its bytes.
// The main scene: 10,000 frames and 20 objects (two of them vertex-animated, 100 vertices each).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/sd/sd_object_cursor.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace hyxel;

constexpr std::int32_t kFrames = 10000;

const testing::SDFixture& Scene() {
  static const testing::SDFixture fixture = [] {
    testing::SDFixture scene;
    scene.camera = true;
    scene.firstFrame = 1;
    scene.lastFrame = kFrames;
    for (int i = 0; i < 20; ++i) {
      const bool vertexMode = i % 10 == 9;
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

std::unique_ptr<SDStream> OpenStream(benchmark::State& state) {
  std::string error;
  auto stream = OpenSDStream(ScenePath(), &error);
  if (stream == nullptr) state.SkipWithError(error.c_str());
  if (stream != nullptr) CloseSDFileStream(*stream->file);
  return stream;
}

void ReadStreamFrame(benchmark::State& state, std::int32_t frame) {
  auto stream = OpenStream(state);
  if (stream == nullptr) return;
  for (auto _ : state) {
    if (!ReadSDStreamFrame(*stream, frame) || !stream->loaded) {
      state.SkipWithError(stream->error.c_str());
      return;
    }
    benchmark::DoNotOptimize(stream->frames.data());
  }
}

void BM_SDStreamFirstFrame(benchmark::State& state) {
  ReadStreamFrame(state, 1);
}
BENCHMARK(BM_SDStreamFirstFrame);

void BM_SDStreamLastFrame(benchmark::State& state) {
  ReadStreamFrame(state, kFrames);
}
BENCHMARK(BM_SDStreamLastFrame);

void BM_SDCursorLastFrame(benchmark::State& state) {
  auto cursor = OpenSDObjectCursor(OpenSDFile(ScenePath(), false), "object_19");
  if (cursor == nullptr || cursor->target == nullptr) {
    state.SkipWithError("no cursor");
    return;
  }
  SDObjectFrame record;
  std::vector<float> vertices;
  for (auto _ : state) {
    if (!ReadSDObjectCursorFrame(*cursor, kFrames, record, vertices) || !cursor->loaded) {
      state.SkipWithError(cursor->error.c_str());
      return;
    }
    benchmark::DoNotOptimize(vertices.data());
  }
}
BENCHMARK(BM_SDCursorLastFrame);

// Every frame block, read in order through one open file (as the importer and check do).
void BM_SDReadAllFramesInOrder(benchmark::State& state) {
  SDFrameBlock block;
  std::vector<SDObjectHeader> objects;
  for (auto _ : state) {
    auto file = OpenSDFile(ScenePath(), false);
    if (file == nullptr || !ReadSDHeader(*file) || !ReadSDObjectHeaders(*file, objects) ||
        !ReadSDCameraHeader(*file)) {
      state.SkipWithError("cannot read the headers");
      return;
    }
    for (std::int32_t f = 0; f < kFrames; ++f) {
      if (!ReadSDFrameBlock(*file, objects, block)) {
        state.SkipWithError(file->error.c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(block.objects.data());
  }
}
BENCHMARK(BM_SDReadAllFramesInOrder)->Unit(benchmark::kMillisecond);

// Every frame through SDStream, which reopens the file for each one (as the reader object).
void BM_SDStreamAllFramesInOrder(benchmark::State& state) {
  auto stream = OpenStream(state);
  if (stream == nullptr) return;
  for (auto _ : state) {
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      if (!ReadSDStreamFrame(*stream, f)) {
        state.SkipWithError(stream->error.c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(stream->frames.data());
  }
}
BENCHMARK(BM_SDStreamAllFramesInOrder)->Unit(benchmark::kMillisecond);

// The floor: the file's bytes read with large reads and nothing decoded.
void ReadBytesInLargeReads(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open the scene");
      return;
    }
    std::size_t total = 0;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
      total += got;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
}

void BM_SDReadFileBytes(benchmark::State& state) {
  ReadBytesInLargeReads(state, ScenePath());
}
BENCHMARK(BM_SDReadFileBytes)->Unit(benchmark::kMillisecond);

// One vertex-animated object of 1,000,000 vertices over 20 frames (12 MB a frame), read
// frame by frame through SDStream as the reader object plays it.
constexpr std::int32_t kLargeFrames = 20;

const std::string& LargeVertexScenePath() {
  static testing::TempDir dir;
  static const std::string path = [] {
    testing::SDFixture scene;
    scene.firstFrame = 0;
    scene.lastFrame = kLargeFrames - 1;
    scene.objects.push_back({"fluid", 1, 1000000, 1, ""});
    const std::string file = dir.File("fluid.sd");
    testing::WriteSDFixture(file, scene);
    return file;
  }();
  return path;
}

void BM_SDStreamLargeVertexFrames(benchmark::State& state) {
  std::string error;
  auto stream = OpenSDStream(LargeVertexScenePath(), &error);
  if (stream == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  CloseSDFileStream(*stream->file);
  for (auto _ : state) {
    for (std::int32_t f = 0; f < kLargeFrames; ++f) {
      if (!ReadSDStreamFrame(*stream, f) || !stream->loaded) {
        state.SkipWithError(stream->error.c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(stream->vertices[0].data());
  }
}
BENCHMARK(BM_SDStreamLargeVertexFrames)->Unit(benchmark::kMillisecond);

void BM_SDLargeVertexFileBytes(benchmark::State& state) {
  ReadBytesInLargeReads(state, LargeVertexScenePath());
}
BENCHMARK(BM_SDLargeVertexFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
