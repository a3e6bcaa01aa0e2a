// hyxel info / dump / check: read cache files through the format readers and show them.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/frame_selection.h"
#include "tools/hyxel/commands/sequence_reading.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/option_checks.h"

namespace hyxel::tool {

namespace {

// One set of fields serves info, dump and check. Each command binds only the options it offers, so
// the default of a field must also mean "not given". `percent`, `limit`, `jobs` and `frames` stay
// text so that the command can word the error for a bad value itself.
struct InspectArguments {
  std::string file;
  std::vector<std::string> files;
  bool json = false;
  std::string percent = "100";
  std::string limit;
  bool properties = false;
  std::optional<int> frame;
  std::string object;
  bool sequence = false;  // the file is one frame of a sequence: show or check them all
  std::string jobs;       // check --sequence: frames read at once; empty: one per core
  std::string frames;     // check --sequence: A:B, the part of the sequence to check
};

// The options keep references into `args`, which must therefore outlive the parse; the callers
// hold it in a shared pointer that their callbacks capture.
void AddReadOptions(CLI::App& command, InspectArguments& args) {
  command.add_option("--percent", args.percent,
                     "Load percentage, 0 to 100 (of particles, or of faces for meshes)");
  command.add_option("--frame", args.frame, "SD scene files: the file frame to read");
  command.add_option("--object", args.object, "SD scene files: the object to follow");
}

// Reads one file; prints the one-line error and answers null when it is bad.
std::optional<InspectResult> InspectFile(const std::string& path, const InspectOptions& options,
                                         const FileFormat** formatOut = nullptr) {
  std::string error;
  // There are two ways to fail: no format is recognized, or the recognized format can't read the
  // file. Only the second message can name the format.
  const FileFormat* format = DetectFormat(path, error);
  if (format == nullptr) {
    std::cerr << "hyxel: " << path << ": " << error << "\n";
    return std::nullopt;
  }
  // Written before the read, so the caller has the format even when Inspect fails.
  if (formatOut != nullptr) *formatOut = format;
  InspectResult result = format->Inspect(path, options);
  if (!result.ok) {
    std::cerr << "hyxel: " << path << ": " << format->name() << ": " << result.error << "\n";
    return std::nullopt;
  }
  return result;
}

// The options as the formats take them; nullopt after printing what is wrong with one.
std::optional<InspectOptions> ToOptions(const InspectArguments& args, bool records,
                                        const char* command) {
  InspectOptions options;
  std::string error;
  const std::optional<float> percent = ParsePercent("--percent", args.percent, error);
  std::optional<std::size_t> limit;
  // Parsed only after a good percentage, so the first error isn't overwritten. Empty text leaves
  // the limit unset, which isn't the same as 0: unset means no limit, while 0 keeps no records.
  if (percent && !args.limit.empty()) limit = ParseCount("--limit", args.limit, error);
  // `error` is tested because an empty `limit` may just mean that the option wasn't given. The
  // dereference of `percent` below relies on ParsePercent setting `error` whenever it returns
  // nothing.
  if (!error.empty()) {
    std::cerr << "hyxel: " << command << ": " << error << "\n";
    return std::nullopt;
  }
  options.percent = *percent;
  options.forPeople = !args.json;
  options.records = records;
  options.limit = limit;
  options.properties = args.properties;
  options.frame = args.frame;
  options.object = args.object;
  return options;
}

// --frame and --object read scene files; on another file they would be ignored.
bool RefuseSceneOptions(const InspectArguments& args, const std::string& path) {
  // True means refused, with the message already printed; false lets the command go on.
  if (!args.frame && args.object.empty()) return false;
  std::string error;
  const FileFormat* format = DetectFormat(path, error);
  // An unrecognized file isn't refused here. For a single file InspectFile detects the format
  // again and prints the reason, and the command ends with bad input instead of bad usage.
  if (format == nullptr || format->TakesSceneOptions()) return false;
  std::cerr << "hyxel: " << path << ": " << (args.frame ? "--frame" : "--object")
            << " reads SD scene files, and this is a " << format->name() << " file\n";
  return true;
}

// With --limit, a line that says how much of each cut list was shown: "--limit 3: 3 of
// 4000 particles shown".
void PrintLimitNote(const Json& document, const RecordStreams& streams,
                    const InspectOptions& options, std::ostream& out) {
  if (!options.limit) return;
  // Each list is paired with the document key that holds its full count. Particles and properties
  // share one count, so a dump that has both can print two lines.
  static constexpr std::pair<const char*, const char*> kLists[] = {{"particles", "loadedCount"},
                                                                   {"properties", "loadedCount"},
                                                                   {"vertices", "vertexCount"},
                                                                   {"faces", "keptFaceCount"}};
  for (const auto& [list, count] : kLists) {
    // Formats differ in the lists they fill, so a list that is absent or has no whole-number count
    // is passed over.
    if (!document.contains(list) || !document.contains(count) ||
        !document[count].is_number_integer()) {
      continue;
    }
    // A list may be streamed or stand in the document itself. A stream states its count up front,
    // so nothing has to be played again to learn how many records were shown.
    const auto stream = streams.find(list);
    const std::size_t shown =
        stream != streams.end() ? stream->second.count : document[list].size();
    const auto total = document[count].get<std::int64_t>();
    // Nothing is printed when the list is complete: 10 faces shown of 10 stay silent, while 10 of
    // 12 give "--limit 10: 10 of 12 faces shown".
    if (total > static_cast<std::int64_t>(shown)) {
      out << "--limit " << *options.limit << ": " << shown << " of " << total << " " << list
          << " shown\n";
    }
  }
}

// The body of dump, and of info without --sequence; `records` is what sets the two apart. Options
// are checked before the file is read, so a bad option is reported as bad usage even if the file
// is bad too.
int Show(const InspectArguments& args, bool records, const char* command) {
  const std::optional<InspectOptions> options = ToOptions(args, records, command);
  if (!options) return kExitBadUsage;
  if (RefuseSceneOptions(args, args.file)) return kExitBadUsage;
  const FileFormat* format = nullptr;
  auto result = InspectFile(args.file, *options, &format);
  if (!result) return kExitBadInput;
  Json document = {{"file", args.file}, {"format", std::string(format->name())}};
  // Merges the reader's keys into the two set above; a key of the same name from the reader would
  // replace them.
  document.update(result->document);
  // The record lists are printed as they are made, so that the output of a frame of any
  // size takes little more memory than the frame.
  if (args.json) {
    PrintJson(document, result->streams, std::cout);
  } else {
    PrintAsText(document, result->streams, std::cout);
    // Only the text form gets this note, as with --json the output must stay one JSON object.
    PrintLimitNote(document, result->streams, *options, std::cout);
  }
  return kExitOk;
}

void SetUpInfo(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("info", "Show a cache file's header and counts");
  command->add_option("FILE", args->file, "Cache file")->required();
  command->add_flag("--json", args->json, "Print one JSON object");
  command->add_flag("--sequence", args->sequence, "Show the frame sequence the file belongs to");
  AddReadOptions(*command, *args);
  command->callback([args, &exitCode] {
    // ShowSequence supplies its own exit code, and the other read options play no part in it.
    exitCode = args->sequence ? ShowSequence(args->file, args->json) : Show(*args, false, "info");
  });
}

void SetUpDump(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("dump", "Show a cache file's header and records");
  command->add_option("FILE", args->file, "Cache file")->required();
  command->add_flag("--json", args->json, "Print one JSON object");
  // Bound as text and parsed in ToOptions, so a bad count ends with this command's own message and
  // the bad usage code.
  command->add_option("--limit", args->limit, "Print at most N records (0 or more)");
  command->add_flag("--properties", args->properties,
                    "Add every particle's properties, id and position as the importer reads them");
  AddReadOptions(*command, *args);
  command->callback([args, &exitCode] { exitCode = Show(*args, true, "dump"); });
}

void SetUpCheck(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<InspectArguments>();
  CLI::App* command = app.add_subcommand("check", "Read cache files fully and report bad ones");
  command->add_option("FILE", args->files, "Cache files")->required();
  command->add_flag("--sequence", args->sequence,
                    "Check every frame of the sequence each file belongs to");
  command->add_option("--jobs", args->jobs,
                      "With --sequence: frames read at once (default: one per core)");
  command->add_option("--frames", args->frames, "With --sequence: check frames A to B only (A:B)");
  AddReadOptions(*command, *args);
  // Works in two passes: all options and paths are checked first, and files are read only after
  // that. Bad usage thus ends the command before any result is printed.
  command->callback([args, &exitCode] {
    std::optional<InspectOptions> checked = ToOptions(*args, true, "check");
    if (!checked) {
      exitCode = kExitBadUsage;
      return;
    }
    InspectOptions options = *checked;
    options.limit = 0;  // read every record, keep none
    std::string error;
    const std::optional<std::size_t> jobs = ParseJobs("--jobs", args->jobs, error);
    // The range is parsed only if the jobs were good, so `error` keeps the first problem. No range
    // can mean absent or bad text, which is why the tests below go by `error`.
    const auto range = jobs ? ParseFramesOption(args->frames, error) : std::nullopt;
    if (error.empty() && range && !args->sequence) error = "--frames needs --sequence";
    if (!error.empty()) {
      std::cerr << "hyxel: check: " << error << "\n";
      exitCode = kExitBadUsage;
      return;
    }
    // A loop of its own, so that a refused last path stops the run before the first file is read.
    for (const std::string& path : args->files) {
      if (RefuseSceneOptions(*args, path)) {
        exitCode = kExitBadUsage;
        return;
      }
    }
    int bad = 0;
    for (const std::string& path : args->files) {
      if (args->sequence) {
        // Any result other than 0 adds one, so three sequences of which two fail give 2. An unset
        // `range` passes on that the whole sequence is meant.
        bad += CheckSequence(path, options, *jobs, range) != 0 ? 1 : 0;  // a sequence counts as one
        continue;
      }
      const FileFormat* format = nullptr;
      if (const auto result = InspectFile(path, options, &format)) {
        std::cout << path << ": ok (" << format->name()
                  << (result->checkNote.empty() ? "" : ", " + result->checkNote) << ")\n";
      } else {
        // InspectFile has already printed the reason; the loop goes on, so one bad file doesn't
        // hide the state of the rest.
        ++bad;
      }
    }
    // For several plain files only: five files with two bad give "3 good, 2 bad". Each path adds
    // at most one to `bad`, so the unsigned subtraction can't wrap.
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
