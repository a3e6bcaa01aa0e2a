// hyxel export: builds a headless document from a sequence (through its importer) or from an
// SD scene (through the SD importer), opens an exporter's dialog, sets its gadgets from the
// options, presses Export and prints the status and every file written.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/sd/sd_stream.h"
#include "sequences/frames_on_disk.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/import_scene.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/mesh_export_driver.h"
#include "tools/hyxel/mesh_import_session.h"
#include "tools/hyxel/output_folder.h"
#include "tools/hyxel/particle_export_driver.h"
#include "tools/hyxel/plugin_library_path.h"
#include "tools/hyxel/scene_import_session.h"
#include "tools/hyxel/sd_export_driver.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kDocumentFps = 25;
// Threads that read the frames before an export: each holds a whole frame.
constexpr std::size_t kCheckThreads = 4;

struct ExportArguments {
  std::string kind;
  std::string input;
  std::string out;
  std::string frames;
  std::int32_t digits = 5;
  std::int32_t source = 0;
  std::optional<std::int32_t> version;
  std::optional<std::int32_t> fps;
  std::optional<std::string> fluidName;
  bool velocityFromMotion = false;
  bool weights = false;
  std::optional<std::int32_t> weightCount;
  bool velocity = false;
  std::optional<double> scale;
  std::optional<std::int32_t> camera;
  bool vertices = false;
  std::string library;
};

struct FrameRange {
  std::int32_t first, last, step;
};

// "A:B" or "A:B:STEP".
std::optional<FrameRange> ParseRange(const std::string& text) {
  FrameRange range{0, 0, 1};
  std::size_t start = 0;
  std::int32_t* fields[] = {&range.first, &range.last, &range.step};
  for (int k = 0; k < 3; ++k) {
    const std::size_t colon = text.find(':', start);
    const std::string part = text.substr(start, colon == std::string::npos ? colon : colon - start);
    try {
      std::size_t used = 0;
      *fields[k] = std::stoi(part, &used);
      if (used != part.size()) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (colon == std::string::npos) return k >= 1 ? std::optional(range) : std::nullopt;
    start = colon + 1;
  }
  return std::nullopt;  // more than three fields
}

// Every exporter's options carry the same first, last and step fields.
template <typename Options>
void SetRange(Options& options, const FrameRange& range) {
  options.first = range.first;
  options.last = range.last;
  options.step = range.step;
}

// The document an exporter runs on: one importer session, whichever the input needs.
class ExportDocument {
 public:
  // Opens `input`; false with the reason in `error` (`badUsage` for an input this kind of
  // export does not take).
  bool Open(const std::string& kind, const std::string& library, const std::string& input,
            std::string& error, bool& badUsage) {
    if (const std::string problem = PathProblem(input); !problem.empty()) {
      error = input + ": " + problem;
      return false;
    }
    if (kind != "particles" && IsSceneFile(input)) {
      scene_ = std::make_unique<SceneImportSession>();
      if (!scene_->Start(library, error) ||
          !scene_->Open(input, kDocumentFps, SceneImportOptions{}, error)) {
        return false;
      }
      // The scene's own frames, not the whole document range the import widened.
      if (auto stream = OpenSDStream(input)) {
        sceneRange_ = {stream->file->header.firstFrame, stream->file->header.lastFrame};
      }
      return true;
    }
    if (kind != "particles" && IsMeshSequenceFile(input)) {
      mesh_ = std::make_unique<MeshImportSession>();
      return mesh_->Start(library, error) && mesh_->Open(input, kDocumentFps, {}, error, badUsage);
    }
    if (kind != "particles") {
      error = "export: " + input + ": expected a mesh sequence or an SD scene to export as " + kind;
      badUsage = true;
      return false;
    }
    particles_ = std::make_unique<ImporterSession>();
    return particles_->Start(library, error) &&
           particles_->Open(input, kDocumentFps, {}, error, badUsage);
  }
  std::int32_t firstFrame() const {
    if (sceneRange_) return sceneRange_->first;
    return scene_ ? scene_->firstFrame() : mesh_ ? mesh_->firstFrame() : particles_->firstFrame();
  }
  std::int32_t lastFrame() const {
    if (sceneRange_) return sceneRange_->second;
    return scene_ ? scene_->lastFrame() : mesh_ ? mesh_->lastFrame() : particles_->lastFrame();
  }
  // Evaluates the document at `frame` so the importers have built what they show.
  void Play(std::int32_t frame) {
    if (scene_) scene_->Play(frame);
    if (mesh_) mesh_->Play(frame);
    if (particles_) particles_->Play(frame);
  }
  // The first frame of `range` that would be written empty although it has data: its file
  // does not read, or it lies outside the run of frames the importer found while its file
  // is in `disk`. "frame F: ..." naming the file; empty when every frame is sound. An SD
  // scene is read whole when it opens. The files are read on several threads, and only the
  // frames with a file are visited, however long the range.
  std::string FirstFrameProblem(const FrameRange& range, const FramesOnDisk* disk) const {
    if ((!mesh_ && !particles_) || range.step <= 0 || range.last < range.first) return {};
    const auto inRange = [&range](std::int64_t frame) {
      return frame >= range.first && frame <= range.last && (frame - range.first) % range.step == 0;
    };
    std::map<std::int32_t, std::string> problems;
    if (disk != nullptr) {
      for (const auto& [frame, path] : disk->files) {
        if (inRange(frame) && (frame < firstFrame() || frame > lastFrame())) {
          problems[frame] = "outside the sequence " + std::to_string(firstFrame()) + " to " +
                            std::to_string(lastFrame()) + " the importer found, but " + path +
                            " is on disk";
          break;  // the first one in frame order
        }
      }
    }
    std::vector<std::int32_t> inside;
    for (std::int64_t frame = std::max<std::int64_t>(firstFrame(), range.first);
         frame <= std::min<std::int64_t>(lastFrame(), range.last); ++frame) {
      if (inRange(frame)) inside.push_back(static_cast<std::int32_t>(frame));
    }
    const std::vector<std::string> read = RunFrameJobs<std::string>(
        inside.size(), std::min<std::size_t>(HardwareThreads(), kCheckThreads),
        [this, &inside](std::size_t i) {
          return mesh_ ? mesh_->FrameProblem(inside[i]) : particles_->FrameProblem(inside[i]);
        },
        [](std::size_t) {});
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (!read[i].empty()) {
        problems.emplace(inside[i], read[i]);
        break;
      }
    }
    if (problems.empty()) return {};
    const auto& [frame, problem] = *problems.begin();
    return "frame " + std::to_string(frame) + ": " + problem;
  }
  // The frames on disk past the run the importer found: "" or a note naming the first.
  std::string FramesBeyondNote(const FramesOnDisk* disk) const {
    if ((!mesh_ && !particles_) || disk == nullptr) return {};
    for (const auto& [frame, path] : disk->files) {
      if (frame < firstFrame() || frame > lastFrame()) {
        return "the importer found the frames " + std::to_string(firstFrame()) + " to " +
               std::to_string(lastFrame()) + ", but " + path +
               " is on disk too, past a missing frame, and is not exported";
      }
    }
    return {};
  }
  // A note when `range` reaches past the frames the importer found: those are written empty.
  std::string OutsideNote(const FrameRange& range) const {
    if ((!mesh_ && !particles_) || (range.first >= firstFrame() && range.last <= lastFrame())) {
      return {};
    }
    return "--frames " + std::to_string(range.first) + ":" + std::to_string(range.last) +
           " reaches past the frames " + std::to_string(firstFrame()) + " to " +
           std::to_string(lastFrame()) +
           " the importer found; the frames outside are written empty";
  }
  host::Host& host() {
    return scene_ ? scene_->host() : mesh_ ? mesh_->host() : particles_->host();
  }

 private:
  std::unique_ptr<ImporterSession> particles_;
  std::unique_ptr<MeshImportSession> mesh_;
  std::unique_ptr<SceneImportSession> scene_;
  std::optional<std::pair<std::int32_t, std::int32_t>> sceneRange_;
};

int RunExport(const ExportArguments& args) {
  std::optional<FrameRange> range;
  if (!args.frames.empty() && !(range = ParseRange(args.frames))) {
    std::cerr << "hyxel: export: --frames " << args.frames << ": expected A:B or A:B:STEP\n";
    return kExitBadUsage;
  }
  // Values the exporters' dialogs would refuse are bad usage, told by the option's name.
  if (range && range->last < range->first) {
    std::cerr << "hyxel: export: --frames " << args.frames
              << ": the last frame is before the first\n";
    return kExitBadUsage;
  }
  if (range && range->step < 1) {
    std::cerr << "hyxel: export: --frames " << args.frames << ": the step must be 1 or more\n";
    return kExitBadUsage;
  }
  if (args.digits < 0 || args.digits > 10) {
    std::cerr << "hyxel: export: --digits " << args.digits << ": expected 0 to 10\n";
    return kExitBadUsage;
  }
  if (args.version && *args.version != 9 && *args.version != 12) {
    std::cerr << "hyxel: export: --version " << *args.version << ": expected 9 or 12\n";
    return kExitBadUsage;
  }
  const std::filesystem::path out(args.out);
  const std::string folder = out.has_parent_path() ? out.parent_path().string() : ".";
  const std::string name = out.filename().string();
  if (name.empty()) {
    std::cerr << "hyxel: export: " << args.out
              << (args.kind == "sd" ? ": expected the path of the SD file\n"
                                    : ": expected FOLDER/NAME, the files' prefix\n");
    return kExitBadUsage;
  }
  std::string error;
  const std::string library = FindPluginLibrary(args.library, error);
  if (library.empty()) {
    std::cerr << "hyxel: export: " << error << "\n";
    return kExitBadInput;
  }
  ExportDocument document;
  bool badUsage = false;
  if (!document.Open(args.kind, library, args.input, error, badUsage)) {
    std::cerr << "hyxel: " << error << "\n";
    return badUsage ? kExitBadUsage : kExitBadInput;
  }
  const FrameRange frames =
      range ? *range : FrameRange{document.firstFrame(), document.lastFrame(), 1};
  // A frame file that does not read is refused before anything is written, so that no
  // earlier export of that frame is replaced by an empty one.
  std::string scanError;
  const std::optional<FramesOnDisk> disk = ScanFramesOnDisk(args.input, scanError);
  const FramesOnDisk* onDisk = disk ? &*disk : nullptr;
  if (const std::string problem = document.FirstFrameProblem(frames, onDisk); !problem.empty()) {
    std::cerr << "hyxel: export: " << problem << "\n";
    return kExitBadInput;
  }
  const std::string note = range ? document.OutsideNote(frames) : document.FramesBeyondNote(onDisk);
  if (!note.empty()) std::cerr << "hyxel: export: " << note << "\n";
  // Only now that the input is known to be sound: a refused export leaves no folder behind.
  OutputFolder outputFolder;
  if (!outputFolder.Create(out.parent_path(), error)) {
    std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  document.Play(frames.first);  // the importers set up what they bring into the document

  ExportOutcome outcome;
  if (args.kind == "particles") {
    ParticleExportOptions options;
    options.folder = folder;
    options.name = name;
    SetRange(options, frames);
    options.digits = args.digits;
    options.source = args.source;
    options.version = args.version;
    options.fps = args.fps;
    options.fluidName = args.fluidName;
    options.velocityFromMotion = args.velocityFromMotion;
    outcome = RunParticleExport(document.host(), options);
  } else if (args.kind == "mesh") {
    MeshExportOptions options;
    options.folder = folder;
    options.name = name;
    SetRange(options, frames);
    options.digits = args.digits;
    options.object = args.source;
    options.weights = args.weights;
    options.weightCount = args.weightCount;
    options.velocity = args.velocity || args.velocityFromMotion;
    options.velocityFromMotion = args.velocityFromMotion;
    outcome = RunMeshExport(document.host(), options);
  } else {
    SDExportOptions options;
    options.path = args.out;
    SetRange(options, frames);
    options.scale = args.scale;
    options.camera = args.camera;
    options.vertexMode = args.vertices;
    outcome = RunSDExport(document.host(), options);
  }
  if (!outcome.opened) {
    std::cerr << "hyxel: export: the " << args.kind << " exporter's dialog did not open\n";
    return kExitBadInput;
  }
  if (!outcome.refused.empty()) {
    std::cerr << "hyxel: export: the dialog does not take this " << outcome.refused
              << " (choices: " << outcome.sources.size() << ")\n";
    return kExitBadUsage;
  }
  for (const std::string& message : outcome.messages) {
    std::cerr << "hyxel: export: " << message << "\n";
  }
  std::cout << "status: " << outcome.status << "\n";
  for (const std::string& path : outcome.written) std::cout << "wrote " << path << "\n";
  return outcome.messages.empty() && outcome.status == "Ready" ? kExitOk : kExitBadInput;
}

void SetUpExport(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ExportArguments>();
  CLI::App* command = app.add_subcommand(
      "export",
      "Import a sequence or an SD scene into a headless document and write it through an "
      "exporter");
  command->add_option("kind", args->kind, "What to export: particles, mesh or sd")
      ->required()
      ->check(CLI::IsMember({"particles", "mesh", "sd"}));
  command
      ->add_option("input", args->input,
                   "A file of the sequence to import, or an SD scene (mesh and sd)")
      ->required();
  command
      ->add_option("out", args->out,
                   "FOLDER/NAME: where and under which prefix to write; for sd the SD file")
      ->required();
  command->add_option("--frames", args->frames, "A:B or A:B:STEP (default: the input's range)");
  command->add_option("--digits", args->digits, "Digits of the frame numbers (default 5)");
  command->add_option("--source", args->source,
                      "Entry of the source menu (particles) or object menu (mesh); default 0");
  command->add_option("--version", args->version, "particles: file version, 9 or 12");
  command->add_option("--fps", args->fps, "particles: frames per second in the headers");
  command->add_option("--fluid-name", args->fluidName, "particles: fluid name in the headers");
  command->add_flag("--velocity-from-motion", args->velocityFromMotion,
                    "particles, mesh: velocities from the motion to the next frame");
  command->add_flag("--weights", args->weights, "mesh: write weights and texture coordinates");
  command->add_option("--weight-count", args->weightCount,
                      "mesh: weights per vertex (default: the object's weight maps)");
  command->add_flag("--velocity", args->velocity, "mesh: write velocities from the speed maps");
  command->add_option("--scale", args->scale, "sd: scale on top of the unit factor (default 1)");
  command->add_option("--camera", args->camera,
                      "sd: entry of the camera menu to write (default: no camera)");
  command->add_flag("--vertices", args->vertices,
                    "sd: write each object's vertices every frame, not only its matrix");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->callback([args, &exitCode] { exitCode = RunExport(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(export, SetUpExport);

}  // namespace hyxel::tool
