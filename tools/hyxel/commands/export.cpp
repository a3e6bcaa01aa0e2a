// hyxel export: builds a headless document from a sequence (through its importer), opens an
// exporter's dialog, sets its gadgets from the options, presses Export and prints the
// status and every file written.

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "tools/hyxel/command.h"
#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/particle_export_driver.h"
#include "tools/hyxel/plugin_library_path.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kDocumentFps = 25;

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

int RunExport(const ExportArguments& args) {
  std::optional<FrameRange> range;
  if (!args.frames.empty() && !(range = ParseRange(args.frames))) {
    std::cerr << "hyxel: export: --frames " << args.frames << ": expected A:B or A:B:STEP\n";
    return kExitBadUsage;
  }
  if (args.version && *args.version != 9 && *args.version != 12) {
    std::cerr << "hyxel: export: --version " << *args.version << ": expected 9 or 12\n";
    return kExitBadUsage;
  }
  const std::filesystem::path out(args.out);
  ParticleExportOptions options;
  options.folder = out.has_parent_path() ? out.parent_path().string() : ".";
  options.name = out.filename().string();
  if (options.name.empty()) {
    std::cerr << "hyxel: export: " << args.out << ": expected FOLDER/NAME, the files' prefix\n";
    return kExitBadUsage;
  }
  std::error_code failure;
  std::filesystem::create_directories(options.folder, failure);
  if (failure) {
    std::cerr << "hyxel: " << options.folder << ": " << failure.message() << "\n";
    return kExitBadInput;
  }

  std::string error;
  const std::string library = FindPluginLibrary(args.library, error);
  if (library.empty()) {
    std::cerr << "hyxel: export: " << error << "\n";
    return kExitBadInput;
  }
  ImporterSession session;
  bool badUsage = false;
  if (!session.Start(library, error) ||
      !session.Open(args.input, kDocumentFps, {}, error, badUsage)) {
    std::cerr << "hyxel: " << error << "\n";
    return badUsage ? kExitBadUsage : kExitBadInput;
  }
  options.first = range ? range->first : session.firstFrame();
  options.last = range ? range->last : session.lastFrame();
  options.step = range ? range->step : 1;
  options.digits = args.digits;
  options.source = args.source;
  options.version = args.version;
  options.fps = args.fps;
  options.fluidName = args.fluidName;
  options.velocityFromMotion = args.velocityFromMotion;
  session.Play(options.first);  // the importer sets up its particle group

  const ParticleExportOutcome outcome = RunParticleExport(session.host(), options);
  if (!outcome.opened) {
    std::cerr << "hyxel: export: the particle exporter's dialog did not open\n";
    return kExitBadInput;
  }
  if (!outcome.refused.empty()) {
    std::cerr << "hyxel: export: the dialog does not take this " << outcome.refused
              << " (sources: " << outcome.sources.size() << ")\n";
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
      "export", "Import a sequence into a headless document and write it through an exporter");
  command->add_option("kind", args->kind, "What to export")
      ->required()
      ->check(CLI::IsMember({"particles"}));
  command->add_option("input", args->input, "A file of the sequence to import")->required();
  command->add_option("out", args->out, "FOLDER/NAME: where and under which prefix to write")
      ->required();
  command->add_option("--frames", args->frames, "A:B or A:B:STEP (default: the sequence)");
  command->add_option("--digits", args->digits, "Digits of the frame numbers (default 5)");
  command->add_option("--source", args->source, "Entry of the source menu (default 0)");
  command->add_option("--version", args->version, "File version of the frames: 9 or 12");
  command->add_option("--fps", args->fps, "Frames per second written into the headers");
  command->add_option("--fluid-name", args->fluidName, "Fluid name written into the headers");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->add_flag("--velocity-from-motion", args->velocityFromMotion,
                    "Velocities from the motion to the next frame");
  command->callback([args, &exitCode] { exitCode = RunExport(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(export, SetUpExport);

}  // namespace hyxel::tool
