// hyxel stats: the health of a whole sequence, frame by frame, with the frames worth a look.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "sequences/frame_statistics.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/frame_selection.h"
#include "tools/hyxel/commands/sequence_reading.h"
#include "tools/hyxel/commands/stats_findings.h"
#include "tools/hyxel/commands/stats_plot.h"
#include "tools/hyxel/commands/stats_report.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/option_checks.h"

namespace hyxel::tool {

namespace {

// Numbers stay as typed text until RunStats parses them, so a bad value gets this command's own
// message and exit code. The defaults "25" and "10" take the same road and end as the 0.25 and
// 10.0 that StatsThresholds also starts with.
struct StatsArguments {
  std::string file;
  bool sequence = false;
  bool json = false;
  bool strict = false;
  std::string jobs;
  std::string frames;
  std::string countChange = "25";
  std::string speedFactor = "10";
  std::string plot;
};

// Answers the exit code so that a caller can print and leave in a single return statement.
int Usage(const std::string& message) {
  std::cerr << "hyxel: stats: " << message << "\n";
  return kExitBadUsage;
}

// The frame file `picked` is, alone, as a selection of its sequence.
std::optional<FrameSelection> PickedAlone(const FramesOnDisk& disk, const std::string& picked) {
  const auto name = std::filesystem::path(picked).filename();
  for (const auto& [frame, path] : disk.files) {
    // Only the last part of each path is compared, so it does not matter if the folder is spelled
    // differently in `picked` and in the scan.
    if (std::filesystem::path(path).filename() != name) continue;
    FrameSelection selection;
    // The range covers just this frame and no missing runs are added, so gaps elsewhere in the
    // sequence do not affect a run without --sequence.
    selection.first = selection.last = frame;
    selection.files.push_back({frame, path});
    return selection;
  }
  return std::nullopt;
}

// Every option is checked before the first file is touched, so bad usage is reported at once and
// not after a long read. From then on failures answer kExitBadInput.
int RunStats(const StatsArguments& args) {
  std::string error;
  const std::optional<std::size_t> jobs = ParseJobs("--jobs", args.jobs, error);
  if (!jobs) return Usage(error);
  const std::optional<FrameRange> range = ParseFramesOption(args.frames, error);
  // An empty `range` can mean either no --frames or a bad one, so the error text tells them apart.
  // This needs `error` to be still empty after the successful ParseJobs.
  if (!error.empty()) return Usage(error);
  if (range && !args.sequence) return Usage("--frames needs --sequence");
  StatsThresholds thresholds;
  const std::optional<double> share = ParseFiniteNumber("--count-change", args.countChange, error);
  // An empty `share` means the text was no finite number and `error` says why; a negative number
  // parsed well and needs its own message.
  if (!share || *share < 0) {
    return Usage(share ? "--count-change " + args.countChange + ": a percentage, 0 or more"
                       : error);
  }
  // The option is a percentage and the threshold a share: "25" becomes 0.25.
  thresholds.countChange = *share / 100.0;
  const std::optional<double> factor = ParseFiniteNumber("--speed-factor", args.speedFactor, error);
  // A factor below 1 would flag ordinary frames: at 0.5, every maximum speed above half the median
  // would count as too fast.
  if (!factor || *factor < 1) {
    return Usage(factor ? "--speed-factor " + args.speedFactor + ": a factor, 1 or more" : error);
  }
  thresholds.speedFactor = *factor;
  // The comparison is exact, so a name ending in .PNG is refused too.
  if (!args.plot.empty() && std::filesystem::path(args.plot).extension() != ".png") {
    return Usage("--plot " + args.plot + ": the picture is a PNG file (name it .png)");
  }

  const std::optional<FoundSequence> found = FindSequence(args.file);
  if (!found) return kExitBadInput;
  const std::int32_t type = found->importer.type;
  if (!HasFrameStatistics(type)) {
    std::cerr << "hyxel: " << args.file << ": " << SequenceTypeName(type)
              << " frames have no reader\n";
    return kExitBadInput;
  }
  const FileFormat* format = DetectFormat(args.file, error);
  std::optional<FrameSelection> selection;
  if (format != nullptr) {
    selection = args.sequence ? SelectFrames(found->disk, range, error)
                              : PickedAlone(found->disk, args.file);
    // PickedAlone gives no reason when it finds nothing, so one is supplied here; a reason from
    // SelectFrames is kept.
    if (!selection && error.empty()) error = "not found among the frames of its folder";
  }
  if (!selection) {
    std::cerr << "hyxel: " << args.file << ": " << error << "\n";
    return kExitBadInput;
  }

  const StatsReport report = GatherStats(*found, *selection, args.file, *format, thresholds, *jobs);

  // Bad and missing frames are named on stderr as `check --sequence` names them.
  for (const Finding& f : report.findings) {
    if (f.kind == "unreadable") {
      // A finding carries the frame number but not the path, so the outcome of the same frame is
      // looked up to name the file.
      for (const FrameOutcome& o : report.frames) {
        if (o.frame == f.frame) std::cerr << "hyxel: " << o.path << ": " << o.error << "\n";
      }
    } else if (f.kind == "missing") {
      const FramesOnDisk& disk = found->disk;
      if (f.frame == f.lastFrame) {
        std::cerr << "hyxel: " << disk.FileName(f.frame) << ": frame " << f.frame
                  << " is missing\n";
      } else {
        std::cerr << "hyxel: " << disk.FileName(f.frame) << " to " << disk.FileName(f.lastFrame)
                  << ": frames " << f.frame << " to " << f.lastFrame << " are missing\n";
      }
    }
  }

  const Json document = StatsDocument(report);
  if (args.json) {
    PrintJson(document, std::cout);
  } else {
    PrintStatsTable(report, std::cout);
  }
  // A failed plot does not undo the statistics, which are already printed; it only changes the
  // exit code at the end.
  bool plotted = true;
  if (!args.plot.empty()) {
    if (WriteHealthPlot(document, args.plot, error)) {
      // With --json, stdout has to hold one JSON document and nothing else, so this line is left
      // out.
      if (!args.json) std::cout << "plot: " << args.plot << "\n";
    } else {
      std::cerr << "hyxel: " << args.plot << ": " << error << "\n";
      plotted = false;
    }
  }

  // The document is const, and reading an absent key of a const JSON object is undefined.
  // StatsDocument must therefore write sequence.badCount in every case, even when it is 0.
  const bool faulty =
      document["sequence"]["badCount"].get<std::int64_t>() > 0 || selection->MissingCount() > 0;
  // A speed finding alone still exits with kExitOk and becomes a failure only under --strict,
  // while bad or missing frames and a failed plot fail either way.
  if (faulty || !plotted || (args.strict && !report.findings.empty())) return kExitBadInput;
  return kExitOk;
}

void SetUpStats(CLI::App& app, int& exitCode) {
  // The options write into this object during parsing, after SetUpStats has returned. The
  // callback's copy of the shared pointer keeps it alive until then, whereas `exitCode` is held by
  // reference and must outlive the parse.
  auto args = std::make_shared<StatsArguments>();
  CLI::App* command = app.add_subcommand(
      "stats", "Statistics of every frame of a sequence, and the frames worth a look");
  command->add_option("FILE", args->file, "A frame file (with --sequence: one frame of it)")
      ->required();
  command->add_flag("--sequence", args->sequence,
                    "Read every frame on disk of the sequence FILE belongs to");
  command->add_option("--frames", args->frames, "With --sequence: frames A to B only (A:B)");
  command->add_option("--jobs", args->jobs, "Frames read at once (default: one per core)");
  command->add_flag("--json", args->json, "Print one JSON document");
  command->add_option("--count-change", args->countChange,
                      "Flag a count that changes by more than this percentage from the frame "
                      "before (default 25)");
  command->add_option("--speed-factor", args->speedFactor,
                      "Flag a maximum speed above this many times the sequence's median "
                      "maximum speed (default 10)");
  command->add_flag("--strict", args->strict, "Exit 1 when any frame is flagged");
  command->add_option("--plot", args->plot,
                      "Draw count, maximum and mean speed and the flagged frames into a PNG "
                      "(needs the Python module and matplotlib)");
  command->footer(
      "Exits 1 when a frame is missing or does not read (with --strict also on any finding), "
      "2 on bad usage.");
  command->callback([args, &exitCode] { exitCode = RunStats(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(stats, SetUpStats);

}  // namespace hyxel::tool
