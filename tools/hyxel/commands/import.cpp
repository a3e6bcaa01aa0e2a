// hyxel import: puts a particle or mesh importer with one file of a sequence into a headless
// document of the reference host and plays it, printing per frame the file the importer
// loaded and what its particle group or built mesh holds.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sequences/frames_on_disk.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/import_scene.h"
#include "tools/hyxel/commands/play_frames.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/frame_range.h"
#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/mesh_import_session.h"
#include "tools/hyxel/option_checks.h"
#include "tools/hyxel/plugin_library_path.h"

namespace hyxel::tool {

namespace {

// The document rate both importer sessions are opened with, whatever the file.
constexpr std::int32_t kDocumentFps = 25;

// Filled by the option parser and read when the command's callback runs. The fields outside
// `scene` serve every kind of file; for an SD scene RunImport copies the ones it needs into a copy
// of `scene`.
struct ImportArguments {
  std::string file;
  std::string frames;
  std::vector<std::string> settings;
  std::string library;
  bool json = false;
  SceneImportArguments scene;  // flags of SD scenes
};

Json VectorJson(const HxVector& v) {
  return Json::array({v.x, v.y, v.z});
}

// Checks --frames and --set before it looks for the plug-in library, so a mistyped option ends as
// bad usage without anything being loaded. After that the file decides the path: the scene import,
// the mesh session or the particle session.
int RunImport(const ImportArguments& args) {
  std::optional<std::pair<std::int32_t, std::int32_t>> frames;
  // The assignment is part of the condition: empty text skips the parse and leaves `frames` unset,
  // which later stands for the session's own first to last frame.
  if (!args.frames.empty() && !(frames = ParseFrameRange(args.frames))) {
    std::cerr << "hyxel: import: --frames " << args.frames << ": expected A:B with A <= B\n";
    return kExitBadUsage;
  }
  std::vector<ParameterSetting> settings;
  for (const std::string& setting : args.settings) {
    // Splits at the first '=', so a value may contain more of them: A=B=C sets A to B=C. Text that
    // starts with '=' has no ID and is refused like text without one.
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::cerr << "hyxel: import: --set " << setting << ": expected ID=VALUE\n";
      return kExitBadUsage;
    }
    settings.push_back({setting.substr(0, equals), setting.substr(equals + 1)});
    // Load percentages are checked as --percent is.
    const std::string& parameter = settings.back().parameter;
    // A parameter can be named by symbol or by number, so both forms are compared, as exact text.
    // Only the verdict of ParsePercent counts: its number is dropped and the session gets the text
    // as typed.
    if (parameter == "PI_LOAD_PERCENT" || parameter == "1013" || parameter == "MI_LOAD_PERCENT" ||
        parameter == "5019") {
      std::string problem;
      if (!ParsePercent("--set " + parameter + "=", settings.back().value, problem)) {
        std::cerr << "hyxel: import: " << problem << "\n";
        return kExitBadUsage;
      }
    }
  }

  std::string error;
  const std::string library = FindPluginLibrary(args.library, error);
  // An empty path is the sign of failure, and `error` then holds the reason.
  if (library.empty()) {
    std::cerr << "hyxel: import: " << error << "\n";
    return kExitBadInput;
  }
  if (IsSceneFile(args.file)) {
    // Copied because `args` is const. The scene flags set on the command line come along, and the
    // values shared with the other paths are filled in.
    SceneImportArguments scene = args.scene;
    scene.file = args.file;
    scene.library = library;
    scene.frames = frames;
    scene.json = args.json;
    return RunSceneImport(scene);
  }
  bool badUsage = false;
  // Each frame is printed as it plays: a long range shows its frames as they come, in
  // bounded memory.
  const auto print = [&args](RecordStream frames) {
    // The null shares its key with the stream that carries the actual list.
    const Json document = {{"file", args.file}, {"frames", nullptr}};
    const RecordStreams streams = {{"frames", std::move(frames)}};
    if (args.json) {
      PrintJson(document, streams, std::cout);
    } else {
      PrintAsText(document, streams, std::cout);
    }
  };
  // `badUsage` chooses both the message prefix and the exit code. Only Open is handed it, so a
  // failed Start leaves it false and counts as bad input.
  const auto refused = [&error, &badUsage] {
    std::cerr << "hyxel: " << (badUsage ? "import: " : "") << error << "\n";
    return badUsage ? kExitBadUsage : kExitBadInput;
  };
  std::string scanError;
  // A failed scan doesn't stop the import: `disk` stays empty and the frame loop gets a null
  // pointer. PlayFrame then can't name files on disk and takes any problem at a frame as a
  // failure.
  const std::optional<FramesOnDisk> disk = ScanFramesOnDisk(args.file, scanError);
  if (IsMeshSequenceFile(args.file)) {
    MeshImportSession session;
    if (!session.Start(library, error) ||
        !session.Open(args.file, kDocumentFps, settings, error, badUsage)) {
      return refused();
    }
    const auto describe = [](const ImportedMesh& f, bool& loaded) {
      // An empty name means the frame loaded nothing, which makes PlayFrame look for the reason
      // and print it.
      loaded = !f.loadedFile.empty();
      return Json{{"frame", f.frame},
                  {"loadedFile", f.loadedFile},
                  {"pointCount", f.pointCount},
                  {"polygonCount", f.polygonCount},
                  {"boundsMin", VectorJson(f.min)},
                  {"boundsMax", VectorJson(f.max)},
                  {"vertexMaps", f.vertexMaps},
                  {"uvTag", f.uvTag}};
    };
    // The session's own bounds are asked for only after Open has succeeded. The stream refers to
    // `session` and plays while it is printed, so printing has to finish inside this block. With
    // --frames 5:7 it holds three records, for frames 5, 6 and 7.
    print(PlayFramesStream(session, frames ? frames->first : session.firstFrame(),
                           frames ? frames->second : session.lastFrame(), describe, error,
                           disk ? &*disk : nullptr, "MI_"));
  } else {
    ImporterSession session;
    session.MeasureSpeeds(false);  // not shown
    if (!session.Start(library, error) ||
        !session.Open(args.file, kDocumentFps, settings, error, badUsage)) {
      return refused();
    }
    const auto describe = [](const ImportedFrame& f, bool& loaded) {
      loaded = !f.loadedFile.empty();
      return Json{{"frame", f.frame},
                  {"loadedFile", f.loadedFile},
                  {"particleCount", f.particleCount},
                  {"boundsMin", VectorJson(f.min)},
                  {"boundsMax", VectorJson(f.max)}};
    };
    print(PlayFramesStream(session, frames ? frames->first : session.firstFrame(),
                           frames ? frames->second : session.lastFrame(), describe, error,
                           disk ? &*disk : nullptr, "PI_"));
  }
  // PlayFrame fills `error` while the stream is printed, so this test has to come after printing.
  // Frames that load later don't clear it: one failed frame is enough for a bad exit code.
  return error.empty() ? kExitOk : kExitBadInput;
}

void SetUpImport(CLI::App& app, int& exitCode) {
  // The options write into this object when the command line is parsed, after this function has
  // returned. The callback's copy of the pointer keeps it alive until then.
  auto args = std::make_shared<ImportArguments>();
  CLI::App* command = app.add_subcommand(
      "import",
      "Play a particle or mesh sequence, or an SD scene, through its importer in a headless "
      "document");
  command->add_option("FILE", args->file, "One frame file of the sequence, or an SD scene")
      ->required();
  command->add_option("--frames", args->frames, "Frames to play, A:B (default: the sequence's)");
  command->add_option("--set", args->settings,
                      "Set an importer parameter first, ID=VALUE (ID or symbol, e.g. PI_SCALE=2)");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->add_flag("--json", args->json, "Print one JSON object");
  command->add_flag("--camera", args->scene.camera, "SD scenes: import the camera (alone)");
  command->add_flag("--objects", args->scene.objects, "SD scenes: import the objects (alone)");
  command->add_flag("--no-uv", args->scene.noUv,
                    "SD scenes: no texture coordinates and no texture materials");
  command->add_flag("--materials", args->scene.materials,
                    "SD scenes: also list the materials the import made");
  command->add_flag("--bake", args->scene.bake,
                    "SD scenes: bake the motion into keys and print the key counts");
  command->callback([args, &exitCode] { exitCode = RunImport(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(import, SetUpImport);

}  // namespace hyxel::tool
