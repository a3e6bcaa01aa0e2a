// hyxel demo: writes a short generated splash as a particle BIN sequence, plays it through
// the particle importer in a headless document of the reference host, prints one summary
// line per frame of what the importer's particle group holds and writes a preview image of
// the last frame and the sequence's health plot (`hyxel stats --plot`); then exports the imported
// particles through the particle exporter, imports that sequence again and checks that the
// particles match the generated ones.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/particle_file.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/frame_selection.h"
#include "tools/hyxel/commands/sequence_reading.h"
#include "tools/hyxel/commands/stats_plot.h"
#include "tools/hyxel/commands/stats_report.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/particle_export_driver.h"
#include "tools/hyxel/plugin_library_path.h"
#include "tools/hyxel/preview.h"

namespace hyxel::tool {

namespace {

constexpr int kFrames = 6;
constexpr int kParticles = 4000;
constexpr int kFps = 25;
constexpr float kGravity = -9.81f;

struct DemoArguments {
  std::string out;
  std::string library;
};

// A drop of water hitting the ground: each particle starts in a small sphere above the
// origin with a random outward velocity and flies ballistically, bouncing off y = 0.
struct Drop {
  float start[3];
  float velocity[3];
};

std::vector<Drop> MakeDrops() {
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Drop> drops(kParticles);
  for (Drop& d : drops) {
    float p[3];
    do {
      for (float& c : p) c = unit(random);
    } while (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 1.0f);
    for (int k = 0; k < 3; ++k) d.start[k] = 0.1f * p[k];
    d.start[1] += 0.3f;
    d.velocity[0] = 1.5f * p[0];
    d.velocity[1] = -2.0f + 0.5f * p[1];
    d.velocity[2] = 1.5f * p[2];
  }
  return drops;
}

BinParticle ParticleAt(const Drop& d, std::int64_t id, float t) {
  BinParticle p;
  for (int k = 0; k < 3; ++k) {
    p.position[k] = d.start[k] + d.velocity[k] * t;
    p.velocity[k] = d.velocity[k];
  }
  p.position[1] += 0.5f * kGravity * t * t;
  p.velocity[1] += kGravity * t;
  if (p.position[1] < 0.0f) {  // bounce, losing half the height
    p.position[1] *= -0.5f;
    p.velocity[1] *= -0.5f;
  }
  p.normal[1] = 1.0f;
  p.neighbors = 12;
  p.age = t;
  p.density = 998.0f;
  p.pressure = 101.3f + 10.0f * p.position[1];
  p.mass = 0.001f;
  p.temperature = 20.0f;
  p.id = id;
  return p;
}

// Minimum, maximum and mean of one value over the particles.
template <typename Value>
void Statistics(const std::vector<BinParticle>& particles, Value value, float (&out)[3]) {
  double sum = 0.0;
  out[0] = out[1] = value(particles.front());
  for (const BinParticle& p : particles) {
    const float v = value(p);
    out[0] = std::min(out[0], v);
    out[1] = std::max(out[1], v);
    sum += v;
  }
  out[2] = static_cast<float>(sum / static_cast<double>(particles.size()));
}

bool WriteFrame(const std::string& path, int frame, const std::vector<Drop>& drops,
                std::string& error) {
  auto record = CreateBinParticleFile(path, error);
  if (record == nullptr) return false;
  const float t = static_cast<float>(frame) / kFps;
  record->name = "splash";
  record->version = 12;
  record->elapsedTime = t;
  record->frame = frame;
  record->fps = kFps;
  record->radius = 0.01f;
  record->emitterScale[0] = record->emitterScale[1] = record->emitterScale[2] = 1.0f;
  record->particles.reserve(drops.size());
  for (std::size_t i = 0; i < drops.size(); ++i) {
    record->particles.push_back(ParticleAt(drops[i], static_cast<std::int64_t>(i) + 1, t));
  }
  record->particleCount = static_cast<std::int32_t>(record->particles.size());
  Statistics(
      record->particles, [](const BinParticle& p) { return p.pressure; }, record->pressure);
  Statistics(
      record->particles,
      [](const BinParticle& p) {
        return std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                         p.velocity[2] * p.velocity[2]);
      },
      record->speed);
  Statistics(
      record->particles, [](const BinParticle& p) { return p.temperature; }, record->temperature);
  if (WriteBinParticleFile(record.get()) != 1) {
    error = record->error;
    return false;
  }
  return true;
}

// Plays the written sequence through the importer, from its first frame file, and writes a
// preview of the last frame coloured by speed to `previewPath`.
bool PlaySequence(const std::string& library, const std::string& firstFile,
                  const std::string& previewPath, std::string& error) {
  ImporterSession session;
  bool badUsage = false;
  PreviewRequest preview;
  preview.property = PROPERTY_VELOCITY;
  if (!session.Start(library, error) ||
      !OpenParticlePreview(session, firstFile, kFps, preview, error, badUsage)) {
    return false;
  }
  std::cout << "playing frames " << session.firstFrame() << " to " << session.lastFrame()
            << " through the particle importer\n";
  for (std::int32_t frame = session.firstFrame(); frame <= session.lastFrame(); ++frame) {
    const ImportedFrame f = session.Play(frame);
    const std::vector<std::string> messages = session.TakeMessages();
    if (f.loadedFile.empty() || !messages.empty()) {
      error = "frame " + std::to_string(frame) + " did not play" +
              (messages.empty() ? std::string() : ": " + messages.front());
      return false;
    }
    char line[256];
    std::snprintf(line, sizeof(line),
                  "frame %d: %s, %d particles, height %.1f to %.1f, mean speed %.3f", frame,
                  std::filesystem::path(f.loadedFile).filename().c_str(), f.particleCount, f.min.y,
                  f.max.y, f.meanSpeed);
    std::cout << line << "\n";
  }
  const PreviewResult shown =
      WriteParticlePreview(session, session.lastFrame(), preview, previewPath);
  if (!shown.ok || shown.skipped) {
    error = shown.skipped ? shown.problems.front() : shown.error;
    return false;
  }
  std::cout << "preview of frame " << session.lastFrame() << ": " << previewPath << "\n";
  return true;
}

// Writes the health plot of the sequence of `firstFile` to `plotPath`, as `hyxel stats
// --sequence --plot` does. The plot needs Python and matplotlib: without them the demo says
// so and goes on.
void WriteSequenceHealth(const std::string& firstFile, const std::string& plotPath) {
  std::string error;
  const std::optional<FoundSequence> found = FindSequence(firstFile);
  const FileFormat* format = found ? DetectFormat(firstFile, error) : nullptr;
  const std::optional<FrameSelection> selection =
      format != nullptr ? SelectFrames(found->disk, std::nullopt, error) : std::nullopt;
  if (!selection) {
    std::cout << "health plot not written: " << error << "\n";
    return;
  }
  const StatsReport report =
      GatherStats(*found, *selection, firstFile, *format, {}, *ParseJobs("--jobs", "", error));
  if (!WriteHealthPlot(StatsDocument(report), plotPath, error)) {
    std::cout << "health plot not written: " << error << "\n";
    return;
  }
  std::cout << "health plot of the sequence (hyxel stats --plot): " << plotPath << " ("
            << report.findings.size() << (report.findings.size() == 1 ? " finding" : " findings")
            << ")\n";
}

std::unique_ptr<BinParticleFile> ReadFrameFile(const std::string& path, std::string& error) {
  auto record = OpenBinParticleFile(path, false);
  if (record == nullptr) {
    error = path + ": cannot be opened";
  } else if (ReadBinParticleFrame(record.get(), 100.0f) != 1) {
    error = path + ": " + record->error;
    record.reset();
  }
  return record;
}

// Whether two frames hold the same particles: count, ids in order, positions within float
// precision (the importer scales by 100 and the exporter by 0.01 in double).
bool SameParticles(const BinParticleFile& a, const BinParticleFile& b, std::string& why) {
  if (a.particles.size() != b.particles.size()) {
    why = std::to_string(a.particles.size()) + " particles against " +
          std::to_string(b.particles.size());
    return false;
  }
  for (std::size_t i = 0; i < a.particles.size(); ++i) {
    const BinParticle& p = a.particles[i];
    const BinParticle& q = b.particles[i];
    if (p.id != q.id) {
      why = "particle " + std::to_string(i) + " has id " + std::to_string(q.id) + " instead of " +
            std::to_string(p.id);
      return false;
    }
    for (int k = 0; k < 3; ++k) {
      const float tolerance = 2e-7f * std::max(1.0f, std::fabs(p.position[k]));
      if (std::fabs(p.position[k] - q.position[k]) > tolerance) {
        why = "particle " + std::to_string(p.id) + " moved";
        return false;
      }
    }
  }
  return true;
}

// Imports the splash, exports it as a particle BIN sequence through the exporter, checks the
// written frames against the generated ones and plays them through the importer again.
bool RoundTrip(const std::string& library, const std::filesystem::path& folder,
               const std::string& firstFile, std::string& error) {
  bool badUsage = false;
  {
    // One host at a time: this session goes before the next one starts.
    ImporterSession session;
    if (!session.Start(library, error) || !session.Open(firstFile, kFps, {}, error, badUsage)) {
      return false;
    }
    session.Play(0);
    ParticleExportOptions options;
    options.folder = folder.string();
    options.name = "roundtrip_";
    options.first = 0;
    options.last = kFrames - 1;
    const ExportOutcome outcome = RunParticleExport(session.host(), options);
    if (outcome.status != "Ready" || !outcome.messages.empty()) {
      error = "the export said: " +
              (outcome.messages.empty() ? outcome.status : outcome.messages.front());
      return false;
    }
    std::cout << "exported " << outcome.written.size() << " frames through the particle exporter\n";
  }
  ImporterSession again;
  if (!again.Start(library, error) ||
      !again.Open((folder / "roundtrip_00000.bin").string(), kFps, {}, error, badUsage)) {
    return false;
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    char original[32], exported[32];
    std::snprintf(original, sizeof original, "splash_%05d.bin", frame);
    std::snprintf(exported, sizeof exported, "roundtrip_%05d.bin", frame);
    auto a = ReadFrameFile((folder / original).string(), error);
    auto b = a ? ReadFrameFile((folder / exported).string(), error) : nullptr;
    if (!a || !b) return false;
    std::string why;
    if (!SameParticles(*a, *b, why)) {
      error = std::string(exported) + " does not match " + original + ": " + why;
      return false;
    }
    const ImportedFrame played = again.Play(frame);
    if (played.particleCount != static_cast<std::int32_t>(a->particles.size())) {
      error = std::string(exported) + " imports " + std::to_string(played.particleCount) +
              " particles instead of " + std::to_string(a->particles.size());
      return false;
    }
    std::cout << "round trip frame " << frame << ": " << played.particleCount
              << " particles match (count, ids, positions within float precision)\n";
  }
  return true;
}

int RunDemo(const DemoArguments& args) {
  std::string error;
  // Found before any frame is written: without it the demo cannot play them.
  const std::string library = FindPluginLibrary(args.library, error);
  if (library.empty()) {
    std::cerr << "hyxel: demo: " << error << "\n";
    return kExitBadInput;
  }
  std::filesystem::path folder = args.out;
  std::error_code failure;
  if (folder.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path(failure) / "hyxel-demo-XXXXXX").string();
    if (failure || ::mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "hyxel: demo: cannot create a folder in the temporary directory\n";
      return kExitBadInput;
    }
    folder = pattern;
  } else if (std::filesystem::create_directories(folder, failure), failure) {
    std::cerr << "hyxel: " << folder.string() << ": " << failure.message() << "\n";
    return kExitBadInput;
  }
  std::cout << "writing " << kFrames << " frames of " << kParticles << " particles to "
            << folder.string() << "\n";
  const std::vector<Drop> drops = MakeDrops();
  std::string first;
  for (int frame = 0; frame < kFrames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof(name), "splash_%05d.bin", frame);
    const std::string path = (folder / name).string();
    if (frame == 0) first = path;
    if (!WriteFrame(path, frame, drops, error)) {
      std::cerr << "hyxel: " << path << ": " << error << "\n";
      return kExitBadInput;
    }
  }
  if (!PlaySequence(library, first, (folder / "splash_preview.png").string(), error)) {
    std::cerr << "hyxel: demo: " << error << "\n";
    return kExitBadInput;
  }
  WriteSequenceHealth(first, (folder / "splash_health.png").string());
  if (!RoundTrip(library, folder, first, error)) {
    std::cerr << "hyxel: demo: " << error << "\n";
    return kExitBadInput;
  }
  std::cout << "the frames are in " << folder.string()
            << (args.out.empty() ? " (choose the folder with --out DIR)" : "") << "\n";
  return kExitOk;
}

void SetUpDemo(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<DemoArguments>();
  CLI::App* command = app.add_subcommand(
      "demo", "Write a generated splash sequence and play it through the importer");
  command->add_option("--out", args->out, "Folder for the frames (default: a new temporary one)");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->callback([args, &exitCode] { exitCode = RunDemo(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(demo, SetUpDemo);

}  // namespace hyxel::tool
