// Reading every frame of a sequence for `hyxel info` and `check`.

#include "tools/hyxel/commands/sequence_reading.h"

#include <iostream>
#include <limits>
#include <optional>

#include "formats/meshes/mesh_bin_file.h"
#include "sequences/frame_sequence.h"
#include "sequences/frames_on_disk.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/frame_selection.h"
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/progress_bar.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// The sequence type of a picked file, from its extension (which every frame name
// repeats); "bin" files are mesh BIN when they carry its magic.
std::optional<std::int32_t> SequenceTypeOf(const std::string& path) {
  // The .bin extension is shared by two types, so here the file's content decides. A .bin file
  // that IsMeshBinFile turns down is taken as particle BIN without a further look at it.
  if (EndsWith(path, ".bin", true)) return IsMeshBinFile(path) ? SEQ_MESH_BIN : SEQ_PARTICLE_BIN;
  // Both BIN types are left out of this list because the line above has already answered for them.
  // A type missing from the list gives nullopt, which FindSequence reports as a wrong extension.
  for (const std::int32_t type : {SEQ_PARTICLE_PXY, SEQ_MESH_LWO, SEQ_MESH_MD, SEQ_PARTICLE_HXC}) {
    if (EndsWith(path, "." + std::string(SequenceExtension(type)), true)) return type;
  }
  return std::nullopt;
}

}  // namespace

std::string SequenceTypeName(std::int32_t type) {
  switch (type) {
    case SEQ_PARTICLE_BIN:
      return "particle BIN";
    case SEQ_PARTICLE_PXY:
      return "particle proxy";
    case SEQ_MESH_BIN:
      return "mesh BIN";
    case SEQ_MESH_LWO:
      return "lwo mesh";
    case SEQ_MESH_MD:
      return "MD mesh";
    case SEQ_PARTICLE_HXC:
      return "HXC channel cache";
    default:
      return "unknown";
  }
}

std::string FolderText(const std::string& folder) {
  return folder.empty() ? "./" : folder;
}

// The checks share one text, `problem`, and the first that fails fills it. The folder is scanned
// only while it is still empty, so each refusal prints exactly one reason.
std::optional<FoundSequence> FindSequence(const std::string& picked) {
  std::string problem = PathProblem(picked);
  const std::optional<std::int32_t> type = SequenceTypeOf(picked);
  // The empty branch is deliberate: a path problem keeps its own text and wins over the extension
  // and length checks below.
  if (!problem.empty()) {
  } else if (!type) {
    problem = "not a sequence frame (its extension is not bin, pxy, hxc, md or lwo)";
  } else if (picked.size() > kMaxTextLength) {
    problem = "the path is longer than " + std::to_string(kMaxTextLength) + " characters";
  }
  std::optional<FramesOnDisk> disk;
  // `problem` is also the scan's output argument. Whatever reason the scan leaves there is then
  // wrapped in the longer message.
  if (problem.empty() && !(disk = ScanFramesOnDisk(picked, problem))) {
    problem = "cannot list its folder: " + problem;
  }
  if (!problem.empty()) {
    std::cerr << "hyxel: " << picked << ": " << problem << "\n";
    return std::nullopt;
  }
  // `type` and `disk` both hold values from here on, since an empty one has set `problem` and led
  // to the return above.
  FoundSequence found{.importer = {}, .disk = std::move(*disk)};
  // The type is filled in before the call, which is passed no type besides the one inside the
  // sequence.
  found.importer.type = *type;
  SetSequenceFromFile(found.importer, picked);
  return found;
}

namespace {

std::string FrameName(const FrameSequence& sequence, std::int32_t frame) {
  // A frame for which no name can be built shows as an empty text, so the report still prints.
  return BuildFrameFileName(sequence, frame).value_or("");
}

// "10 to 11, 14": the missing frames for people.
std::string RunsText(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs) {
  std::string text;
  for (const auto& [first, last] : runs) {
    // The separator goes in front of every run but the first: {10, 11} and {14, 14} become "10 to
    // 11, 14".
    if (!text.empty()) text += ", ";
    text += std::to_string(first);
    if (last != first) text += " to " + std::to_string(last);
  }
  return text.empty() ? "none" : text;
}

// True when the importer plays the frames on disk under the same names.
bool ImporterSeesAll(const FoundSequence& s) {
  // The prefix has to match as well as the range, because equal frame numbers under another prefix
  // name other files.
  return s.importer.prefix == s.disk.prefix && s.importer.firstFrame == s.disk.firstFrame() &&
         s.importer.lastFrame == s.disk.lastFrame();
}

// "; the importer plays 0 to 1 from this file", or nothing when it plays what is on disk.
std::string ImporterClause(const FoundSequence& s) {
  if (ImporterSeesAll(s)) return {};
  std::string text = "; the importer plays " + std::to_string(s.importer.firstFrame) + " to " +
                     std::to_string(s.importer.lastFrame) + " from this file";
  // When the prefixes differ, the two sides split the file name into prefix and number at
  // different places. Frame numbers alone would then mislead, so the clause adds the importer's
  // file names and the digit count that makes it read the whole number.
  if (s.importer.prefix != s.disk.prefix) {
    text += " (" + FrameName(s.importer, s.importer.firstFrame) + " to " +
            FrameName(s.importer, s.importer.lastFrame) +
            "; --set PI_FRAME_DIGITS=" + std::to_string(s.disk.digits) +
            " reads the digits in full)";
  }
  return text;
}

}  // namespace

// One document serves both outputs. They differ in a single entry: missingFrames is a list of
// pairs in JSON and the text of RunsText otherwise.
int ShowSequence(const std::string& picked, bool json) {
  const std::optional<FoundSequence> found = FindSequence(picked);
  if (!found) return kExitBadInput;
  const FrameSequence& s = found->importer;
  const FramesOnDisk& disk = found->disk;
  Json missing = Json::array();
  // Each run becomes a pair, so a single missing frame 14 is written as [14, 14]. Starting from an
  // array rather than a null value makes a sequence without gaps print [].
  for (const auto& [first, last] : disk.MissingRuns()) missing.push_back({first, last});
  // firstFile and lastFile dereference the ends of disk.files, so the scan must have given at
  // least one file. frameCount is widened to 64 bits before the subtraction, as a range over
  // nearly all 32-bit numbers would overflow.
  Json document = {{"file", picked},
                   {"type", s.type},
                   {"typeName", SequenceTypeName(s.type)},
                   {"extension", std::string(SequenceExtension(s.type))},
                   {"folder", FolderText(disk.folder)},
                   {"prefix", disk.prefix},
                   {"frameDigits", disk.digits},
                   {"firstFrame", disk.firstFrame()},
                   {"lastFrame", disk.lastFrame()},
                   {"fileCount", disk.files.size()},
                   {"missingCount", disk.MissingCount()},
                   {"missingFrames", json ? missing : Json(RunsText(disk.MissingRuns()))},
                   {"firstFile", disk.files.begin()->second},
                   {"lastFile", disk.files.rbegin()->second},
                   {"importer",
                    {{"prefix", s.prefix},
                     {"frameDigits", s.frameDigits},
                     {"firstFrame", s.firstFrame},
                     {"lastFrame", s.lastFrame},
                     {"frameCount", std::int64_t{s.lastFrame} - s.firstFrame + 1},
                     {"firstFile", FrameName(s, s.firstFrame)},
                     {"lastFile", FrameName(s, s.lastFrame)}}}};
  if (json) {
    PrintJson(document, std::cout);
  } else {
    PrintAsText(document, std::cout);
  }
  return kExitOk;
}

std::string ReadSequenceFrame(const std::string& path, std::int32_t frame,
                              const FileFormat& expected, const InspectOptions& options) {
  std::string error;
  const FileFormat* format = DetectFormat(path, error);
  if (format == nullptr) return error;
  // Formats are compared by address, not by name. `expected` must therefore be the very object
  // DetectFormat answers, as it is in CheckSequence, and not a copy.
  if (format != &expected) {
    return "frame " + std::to_string(frame) + " is a " + std::string(format->name()) +
           " file, not " + std::string(expected.name());
  }
  InspectResult result = format->Inspect(path, options);
  return result.ok ? std::string() : std::string(format->name()) + ": " + result.error;
}

std::vector<std::string> ReadSequenceFrames(const std::vector<SequenceFrame>& frames,
                                            const FileFormat& expected,
                                            const InspectOptions& options, std::size_t jobs,
                                            const std::function<void(std::size_t)>& progress) {
  // Jobs receive an index instead of a frame, which ties each answer to its place: CheckSequence
  // reads problems[i] as the verdict on frames[i].
  return RunFrameJobs<std::string>(
      frames.size(), jobs,
      [&](std::size_t i) {
        return ReadSequenceFrame(frames[i].path, frames[i].frame, expected, options);
      },
      progress);
}

int CheckSequence(const std::string& picked, const InspectOptions& options, std::size_t jobs,
                  const std::optional<std::pair<std::int32_t, std::int32_t>>& range) {
  const std::optional<FoundSequence> found = FindSequence(picked);
  if (!found) return -1;
  std::string error;
  // The picked file sets the standard for the whole sequence. If it is the odd one out, the other
  // frames are the ones counted as bad.
  const FileFormat* expected = DetectFormat(picked, error);
  const FramesOnDisk& disk = found->disk;
  // Without a format the selection is skipped and DetectFormat's reason stays in `error`, so the
  // one message below covers both failures.
  const std::optional<FrameSelection> selection =
      expected != nullptr ? SelectFrames(disk, range, error) : std::nullopt;
  if (!selection) {
    std::cerr << "hyxel: " << picked << ": " << error << "\n";
    return -1;
  }
  const std::vector<SequenceFrame>& frames = selection->files;

  std::vector<std::string> problems;
  {
    // The inner block ends the bar's life before the first problem line goes to stderr, where the
    // two would otherwise mix.
    ProgressBar bar("checking", static_cast<std::int64_t>(frames.size()));
    problems = ReadSequenceFrames(frames, *expected, options, jobs, [&bar](std::size_t done) {
      bar.Show(static_cast<std::int64_t>(done));
    });
  }

  // Bad and missing frames in frame order.
  const auto& missing = selection->missing;
  // `gap` only moves forward and is shared by all calls of the lambda, which merges two ascending
  // lists in one pass. With files 9 and 12 and the run 10 to 11 missing, the call for 9 prints
  // nothing and the call for 12 prints the run.
  auto gap = missing.begin();
  const auto reportGapsBefore = [&](std::int64_t frame) {
    // Looking at the start of a run is enough: a missing run cannot contain a frame that has a
    // file, so a run that starts before `frame` also ends before it.
    for (; gap != missing.end() && gap->first < frame; ++gap) {
      const auto [first, last] = *gap;
      if (first == last) {
        std::cerr << "hyxel: " << disk.FileName(first) << ": frame " << first << " is missing\n";
      } else {
        std::cerr << "hyxel: " << disk.FileName(first) << " to " << disk.FileName(last)
                  << ": frames " << first << " to " << last << " are missing\n";
      }
    }
  };
  std::int64_t bad = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    reportGapsBefore(frames[i].frame);
    if (problems[i].empty()) continue;
    std::cerr << "hyxel: " << frames[i].path << ": " << problems[i] << "\n";
    ++bad;
  }
  // Reports the runs after the last file read. Adding 1 in 64 bits keeps a selection that ends at
  // the largest 32-bit frame number from overflowing.
  reportGapsBefore(std::int64_t{selection->last} + 1);

  const std::int64_t good = static_cast<std::int64_t>(frames.size()) - bad;
  std::cout << FolderText(disk.folder) << disk.prefix << ": frames " << selection->first << " to "
            << selection->last << PartText(*selection, disk) << " on disk; " << good << " good, "
            << bad << " bad, " << selection->MissingCount() << " missing" << ImporterClause(*found)
            << "\n";
  const std::int64_t faults = bad + selection->MissingCount();
  // The count is capped because a wrapped negative value could be taken for the -1 of a sequence
  // not found. With files 0 and 2147483647 both bad, the 2147483646 missing frames bring the sum
  // to 2147483648, and the answer is 2147483647.
  return faults > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                  : static_cast<int>(faults);
}

}  // namespace hyxel::tool
