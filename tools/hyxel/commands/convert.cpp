// hyxel convert: writes a cache frame, or every frame of a sequence, in a format other tools
// read. The output format is chosen by the output's extension among the registered
// converters for the kind of frame the input holds.

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sequences/frames_on_disk.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/convert_frames.h"
#include "tools/hyxel/commands/frame_selection.h"
#include "tools/hyxel/converter.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/option_checks.h"
#include "tools/hyxel/output_folder.h"
#include "tools/hyxel/progress_bar.h"

namespace hyxel::tool {

namespace {

// The numeric options stay text here so that RunConvert can parse them itself and answer a bad
// value with its own message and kExitBadUsage.
struct ConvertArguments {
  std::string input;
  std::string output;
  bool sequence = false;
  std::string percent = "100";
  std::string scale = "1";
  // Empty when the option is not given; options.binVersion then keeps the default of
  // ConvertOptions.
  std::string version;
  std::string jobs;    // empty: one thread per core
  std::string frames;  // with --sequence: A:B, the part of the sequence to convert
};

// The output's extension without its dot; empty when its file name has none.
std::string ExtensionOf(const std::string& path) {
  // Looks at the file name alone, so a dot in a folder does not count: "out.v2/splash" has no
  // extension.
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file rather than an extension, so ".ply" gives an empty result,
  // while "a.b.ply" gives "ply". Letter case is kept.
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// ".ply, .csv, .bin" for the converters of a sequence type.
std::string ExtensionsFor(std::int32_t sequenceType) {
  std::string list;
  for (const auto& converter : RegisteredConverters()) {
    if (!converter->Reads(sequenceType)) continue;
    list += (list.empty() ? "." : ", .") + std::string(converter->extension());
  }
  return list.empty() ? "none" : list;
}

// Where a frame's output goes: the run of "#" of the pattern replaced by the frame number,
// zero-padded to the run's length.
struct OutputPattern {
  std::string before, after;
  // The least width of the number, not a limit: with 5 digits frame 42 becomes "00042", and frame
  // 123456 keeps its six digits.
  std::size_t digits = 0;

  std::string For(std::int32_t frame) const {
    std::string number = std::to_string(frame);
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    return before + number + after;
  }
};

// Splits the pattern around its run of "#". "out/splash_#####.ply" gives before "out/splash_",
// after ".ply" and digits 5. Without a "#" in the file name there is no pattern; a "#" in a folder
// name is kept as it is.
std::optional<OutputPattern> ParsePattern(const std::string& text) {
  const std::string name = std::filesystem::path(text).filename().string();
  const std::size_t start = name.find('#');
  if (start == std::string::npos) return std::nullopt;
  std::size_t end = start;
  while (end < name.size() && name[end] == '#') ++end;
  // A second run would leave it open which one takes the frame number, so it is refused.
  if (name.find('#', end) != std::string::npos) return std::nullopt;
  // The positions found in the name are shifted by the length of the folder part: 4 for "out/", so
  // the run at 7 in the name starts at 11 in the text.
  const std::size_t folder = text.size() - name.size();
  return OutputPattern{text.substr(0, folder + start), text.substr(folder + end), end - start};
}

// Compares the files themselves and not the spelling of the paths, so links and relative paths are
// recognised. An output that does not exist yet counts as different, and the error code keeps that
// case from throwing.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code failure;
  return std::filesystem::equivalent(a, b, failure) && !failure;
}

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(const std::string& message) {
  std::cerr << "hyxel: convert: " << message << "\n";
  return kExitBadUsage;
}

// Checks the options first, then the input's format, then the output's, and writes only after
// that. Wrong options or output names give kExitBadUsage; files that cannot be read, listed or
// converted give kExitBadInput.
int RunConvert(const ConvertArguments& args) {
  std::string error;
  OutputFolder outputFolder;  // removed again if the conversion writes nothing into it
  ConvertOptions options;
  const std::optional<float> percent = ParsePercent("--percent", args.percent, error);
  if (!percent) return Usage(error);
  options.percent = *percent;
  const std::optional<double> scale = ParseFiniteNumber("--scale", args.scale, error);
  if (!scale) return Usage(error);
  options.scale = *scale;
  const std::optional<std::size_t> threads = ParseJobs("--jobs", args.jobs, error);
  if (!threads) return Usage(error);
  // No range is a valid result when --frames is not given, so the error text, not the optional,
  // tells whether parsing failed.
  const std::optional<FrameRange> range = ParseFramesOption(args.frames, error);
  if (!error.empty()) return Usage(error);
  if (range && !args.sequence) return Usage("--frames needs --sequence");
  const std::string extension = ExtensionOf(args.output);
  if (!args.version.empty()) {
    if (args.version != "9" && args.version != "11" && args.version != "12") {
      return Usage("--version " + args.version + ": a BIN version is 9, 11 or 12");
    }
    if (extension != "bin") return Usage("--version applies to .bin output only");
    // Cannot throw or overflow, since the text was just matched against the three accepted
    // versions.
    options.binVersion = static_cast<std::int16_t>(std::stoi(args.version));
  }

  const FileFormat* format = DetectFormat(args.input, error);
  if (format == nullptr) {
    std::cerr << "hyxel: " << args.input << ": " << error << "\n";
    return kExitBadInput;
  }
  // Empty for a format that is not a frame of a sequence; the converters are chosen by this type.
  const std::optional<std::int32_t> type = format->sequenceType();
  if (!type) {
    std::cerr << "hyxel: " << args.input << ": " << format->name()
              << " files do not convert (hyxel convert reads particle and mesh frames)\n";
    return kExitBadInput;
  }
  // Checked after the input's format is known because the message lists the extensions available
  // for that type.
  if (extension.empty()) {
    return Usage(args.output + ": no extension to choose the format by (" + ExtensionsFor(*type) +
                 " for " + std::string(format->name()) + " frames)");
  }
  const FrameConverter* converter = FindConverter(extension, *type);
  if (converter == nullptr) {
    return Usage(args.output + ": ." + extension + " is not written from " +
                 std::string(format->name()) + " frames (" + ExtensionsFor(*type) + " are)");
  }

  if (!args.sequence) {
    // Must come before the output is opened: a BIN to BIN conversion onto itself would overwrite
    // the frame it is reading.
    if (SameFile(args.input, args.output)) {
      return Usage(args.output + ": is the input file; write the output elsewhere");
    }
    if (!outputFolder.Create(std::filesystem::path(args.output).parent_path(), error)) {
      std::cerr << "hyxel: " << error << "\n";
      return kExitBadInput;
    }
    ConvertReport report;
    if (!ConvertFrameFile(*converter, args.input, *type, args.output, options, report)) {
      std::cerr << "hyxel: " << report.error << "\n";
      return kExitBadInput;
    }
    std::cout << args.output << ": " << report.count << " " << report.unit << " from " << args.input
              << "\n";
    return kExitOk;
  }

  const std::optional<OutputPattern> pattern = ParsePattern(args.output);
  if (!pattern) {
    return Usage(args.output +
                 ": the output pattern needs one run of # where the frame number goes "
                 "(out/splash_#####." +
                 extension + ")");
  }
  if (!outputFolder.Create(std::filesystem::path(args.output).parent_path(), error)) {
    std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  std::optional<FramesOnDisk> disk = ScanFramesOnDisk(args.input, error);
  if (!disk) {
    std::cerr << "hyxel: " << args.input << ": cannot list its folder: " << error << "\n";
    return kExitBadInput;
  }
  // Holds the files to convert and also the gaps between them, which are reported after the
  // conversion.
  const std::optional<FrameSelection> selection = SelectFrames(*disk, range, error);
  if (!selection) {
    std::cerr << "hyxel: " << args.input << ": " << error << "\n";
    return kExitBadInput;
  }
  // The whole list is built before the first conversion starts, so an output that would land on
  // its own input frame ends the command with nothing converted.
  std::vector<FrameConversion> jobs;
  for (const auto& [frame, path] : selection->files) {
    if (SameFile(path, pattern->For(frame))) {
      return Usage(pattern->For(frame) + ": is an input frame; write the output elsewhere");
    }
    jobs.push_back({frame, path, pattern->For(frame)});
  }
  std::vector<ConvertReport> reports;
  {
    // The inner block ends the bar's life before the messages and the summary below are printed.
    ProgressBar bar("converting", static_cast<std::int64_t>(jobs.size()));
    reports = ConvertFrames(jobs, *converter, *format, options, *threads, [&bar](std::size_t done) {
      bar.Show(static_cast<std::int64_t>(done));
    });
  }
  std::size_t failed = 0;
  std::uint64_t items = 0;
  // The reports come in the order of the jobs, so one index serves both.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!reports[i].error.empty()) {
      std::cerr << "hyxel: " << reports[i].error << "\n";
      ++failed;
    }
    // ConvertFrame resets the count of a failed conversion, so items from a partly converted frame
    // do not enter the total.
    items += reports[i].count;
  }
  // Each gap is an inclusive pair of frames: 7 and 7 reads "frame 7 is missing", 7 and 9 reads
  // "frames 7 to 9 are missing". Gaps are told but do not change the exit code.
  for (const auto& [first, last] : selection->missing) {
    std::cerr << "hyxel: " << disk->FileName(first)
              << (first == last
                      ? ": frame " + std::to_string(first) + " is missing"
                      : " to " + disk->FileName(last) + ": frames " + std::to_string(first) +
                            " to " + std::to_string(last) + " are missing")
              << " (not converted)\n";
  }
  std::cout << args.output << ": " << jobs.size() - failed << " of " << jobs.size()
            << " frames converted (" << selection->first << " to " << selection->last
            << PartText(*selection, *disk) << ", " << items << " "
            << (reports.empty() ? "particles" : reports.front().unit) << ")\n";
  // One failed frame is enough for a failing exit code, even though the other frames were written.
  return failed == 0 ? kExitOk : kExitBadInput;
}

void SetUpConvert(CLI::App& app, int& exitCode) {
  // Shared with the callback, which runs during parsing, after this function has returned; the
  // options write into the same object.
  auto args = std::make_shared<ConvertArguments>();
  std::string formats;
  CLI::App* command = app.add_subcommand(
      "convert", "Write a cache frame (or with --sequence every frame) in another format");
  command->add_option("FILE", args->input, "Cache file (with --sequence: one frame of it)")
      ->required();
  command
      ->add_option("OUT", args->output,
                   "Output file; its extension picks the format. With --sequence a pattern "
                   "whose run of # is the frame number, e.g. out/splash_#####.ply")
      ->required();
  command->add_flag("--sequence", args->sequence,
                    "Convert every frame on disk of the sequence FILE belongs to");
  command->add_option("--percent", args->percent,
                      "Share of particles to convert, 0 to 100, chosen as the importer does");
  command->add_option("--scale", args->scale, "Factor on positions (default 1)");
  command->add_option("--version", args->version, "BIN version to write: 9, 11 or 12 (default)");
  command->add_option("--jobs", args->jobs,
                      "With --sequence: frames converted at once (default: one per core)");
  command->add_option("--frames", args->frames,
                      "With --sequence: convert frames A to B only (A:B)");
  command->footer(
      "Output formats are chosen by OUT's extension: .ply (binary PLY), .csv, .bin (particle "
      "BIN) and, when built with OpenVDB, .vdb (points grid).");
  // The copied pointer keeps the arguments alive, but exitCode is held by reference and must
  // outlive the parsing.
  command->callback([args, &exitCode] { exitCode = RunConvert(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(convert, SetUpConvert);

}  // namespace hyxel::tool
