// hyxel info / dump / check: read cache files through the format readers and show them.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/sequence_reading.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/json_text.h"

namespace hyxel::tool {

namespace {

struct InspectArguments {
  std::string file;
  std::vector<std::string> files;
  bool json = false;
  float percent = 100.0f;
  std::optional<std::size_t> limit;
  bool properties = false;
  std::optional<int> frame;
  std::string object;
  bool sequence = false;  // the file is one frame of a sequence: show or check them all
  std::string jobs;       // check --sequence: frames read at once; empty: one per core
};

void AddReadOptions(CLI::App& command, InspectArguments& args) {
  command.add_option("--percent", args.percent, "Load percentage (of particles, or of faces)")
      ->check(CLI::Range(0.0f, 1000.0f));
  command.add_option("--frame", args.frame, "Frame of a scene file to read");
  command.add_option("--object", args.object, "Object of a scene file to follow");
}

// Reads one file; prints the one-line error and answers null when it is bad.
std::optional<InspectResult> InspectFile(const std::string& path, const InspectOptions& options,
                                         const FileFormat** formatOut = nullptr) {
  std::string error;
  const FileFormat* format = DetectFormat(path, error);
  if (format == nullptr) {
    std::cerr << "hyxel: " << path << ": " << error << "\n";
    return std::nullopt;
  }
  if (formatOut != nullptr) *formatOut = format;
  InspectResult result = format->Inspect(path, options);
  if (!result.ok) {
    std::cerr << "hyxel: " << path << ": " << format->name() << ": " << result.error << "\n";
    return std::nullopt;
  }
  return result;
}

InspectOptions ToOptions(const InspectArguments& args, bool records) {
  InspectOptions options;
  options.percent = args.percent;
  options.records = records;
  options.limit = args.limit;
  options.properties = args.properties;
  options.frame = args.frame;
  options.object = args.object;
  return options;
}

int Show(const InspectArguments& args, bool records) {
  const FileFormat* format = nullptr;
  auto result = InspectFile(args.file, ToOptions(args, records), &format);
  if (!result) return kExitBadInput;
  Json document = {{"file", args.file}, {"format", std::string(format->name())}};
  document.update(result->document);
  if (args.json) {
    std::cout << document.dump(2) << "\n";
  } else {
    PrintAsText(document, std::cout);
  }
  return kExitOk;
}

void SetUpInfo(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("info", "Show a cache file's header and counts");
  command->add_option("file", args->file, "Cache file")->required();
  command->add_flag("--json", args->json, "Print one JSON object");
  command->add_flag("--sequence", args->sequence, "Show the frame sequence the file belongs to");
  AddReadOptions(*command, *args);
  command->callback([args, &exitCode] {
    exitCode = args->sequence ? ShowSequence(args->file, args->json) : Show(*args, false);
  });
}

void SetUpDump(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("dump", "Show a cache file's header and records");
  command->add_option("file", args->file, "Cache file")->required();
  command->add_flag("--json", args->json, "Print one JSON object");
  command->add_option("--limit", args->limit, "Print at most N records");
  command->add_flag("--properties", args->properties,
                    "Add every particle's properties, id and position as the importer reads them");
  AddReadOptions(*command, *args);
  command->callback([args, &exitCode] { exitCode = Show(*args, true); });
}

void SetUpCheck(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("check", "Read cache files fully and report bad ones");
  command->add_option("files", args->files, "Cache files")->required();
  command->add_flag("--sequence", args->sequence,
                    "Check every frame of the sequence each file belongs to");
  command->add_option("--jobs", args->jobs,
                      "With --sequence: frames read at once (default: one per core)");
  AddReadOptions(*command, *args);
  command->callback([args, &exitCode] {
    InspectOptions options = ToOptions(*args, true);
    options.limit = 0;  // read every record, keep none
    std::string error;
    const std::optional<std::size_t> jobs = ParseJobs("--jobs", args->jobs, error);
    if (!jobs) {
      std::cerr << "hyxel: check: " << error << "\n";
      exitCode = kExitBadUsage;
      return;
    }
    int bad = 0;
    for (const std::string& path : args->files) {
      if (args->sequence) {
        bad += CheckSequence(path, options, *jobs) != 0 ? 1 : 0;  // a sequence counts as one
        continue;
      }
      const FileFormat* format = nullptr;
      if (const auto result = InspectFile(path, options, &format)) {
        std::cout << path << ": ok (" << format->name()
                  << (result->checkNote.empty() ? "" : ", " + result->checkNote) << ")\n";
      } else {
        ++bad;
      }
    }
    if (args->files.size() > 1 && !args->sequence) {
      std::cout << args->files.size() - bad << " good, " << bad << " bad\n";
    }
    exitCode = bad == 0 ? kExitOk : kExitBadInput;
  });
}

}  // namespace

HYXEL_REGISTER_COMMAND(info, SetUpInfo);
HYXEL_REGISTER_COMMAND(dump, SetUpDump);
HYXEL_REGISTER_COMMAND(check, SetUpCheck);

}  // namespace hyxel::tool
