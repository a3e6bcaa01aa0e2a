/*
 * Reads the selected frames of a sequence, gathers their statistics and findings into one report,
 * and presents that report as JSON or as text. GatherStats fills the report, and both
 * StatsDocument and PrintStatsTable only read it. The report points at the caller's sequence and
 * selection instead of copying them, so both must outlive it. A frame that could not be read keeps
 * its place in the list without statistics, and both presenters test for that before they touch
 * its numbers.
 */
#include "tools/hyxel/commands/stats_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "tools/hyxel/frame_jobs.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/progress_bar.h"

namespace hyxel::tool {

namespace {

// A statistic as JSON: NaN (no finite value) becomes null.
Json NumberJson(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json RangeJson(const ValueRange& r) {
  return {{"min", NumberJson(r.min)},
          {"max", NumberJson(r.max)},
          {"mean", NumberJson(r.mean)},
          {"nonFinite", r.nonFinite}};
}

// The fields by name in their order (a frame may have very many channels or weights).
Json FieldsJson(const std::vector<FieldStatistics>& fields) {
  JsonObjectBuilder object;
  for (const FieldStatistics& field : fields) object.Set(field.name, RangeJson(field.range));
  return object.Take();
}

Json FrameJson(const FrameOutcome& f) {
  Json frame = {{"frame", f.frame}, {"file", f.path}, {"ok", f.statistics.has_value()}};
  // An unreadable frame's object ends here with its error and has none of the keys below, so a
  // consumer has to look at "ok" first.
  if (!f.statistics) {
    frame["error"] = f.error;
    return frame;
  }
  const FrameStatistics& s = *f.statistics;
  frame["count"] = s.count;
  // A negative face count means there is none to give, and the key is left out; a negative
  // repeatedIds further down is written as null instead.
  if (s.faces >= 0) frame["faces"] = s.faces;
  frame["bounds"] = {{"min", Json::array({NumberJson(s.boundsMin[0]), NumberJson(s.boundsMin[1]),
                                          NumberJson(s.boundsMin[2])})},
                     {"max", Json::array({NumberJson(s.boundsMax[0]), NumberJson(s.boundsMax[1]),
                                          NumberJson(s.boundsMax[2])})}};
  // Null tells a frame without velocities apart from one whose particles all stand still, which
  // has a range of zeros.
  frame["speed"] = s.hasVelocity ? RangeJson(s.speed) : Json(nullptr);
  frame["nonFinitePositions"] = s.nonFinitePositions;
  frame["nonFiniteVelocities"] = s.nonFiniteVelocities;
  frame["repeatedIds"] = s.repeatedIds >= 0 ? Json(s.repeatedIds) : Json(nullptr);
  frame["fields"] = FieldsJson(s.fields);
  return frame;
}

bool IsMesh(std::int32_t type) {
  return type == SEQ_MESH_BIN || type == SEQ_MESH_MD;
}

// Formats a number for the table with five significant digits: 1234567 becomes "1.2346e+06". NaN
// becomes "-", while an infinite value is printed as such.
std::string Cell(double value) {
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", value);
  return text;
}

// Right-aligns each cell by padding it on the left: "12" in a column of width 5 gets three spaces.
// A row may have fewer cells than there are widths and then simply ends early; a cell beyond the
// widths is printed unpadded.
void PrintRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              std::ostream& out) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t width = i < widths.size() ? widths[i] : cells[i].size();
    line += std::string(width > cells[i].size() ? width - cells[i].size() : 0, ' ') + cells[i];
    if (i + 1 < cells.size()) line += "  ";
  }
  out << line << "\n";
}

// Prints rows with each column as wide as its widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length, as an unreadable frame has just two cells, so the widths grow to
    // the longest row seen so far and never shrink.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) PrintRow(row, widths, out);
}

// A finding about a single frame has equal ends: 7 and 7 give "frame 7", 7 and 9 give "frames 7 to
// 9".
std::string FramesText(const Finding& f) {
  return f.lastFrame == f.frame
             ? "frame " + std::to_string(f.frame)
             : "frames " + std::to_string(f.frame) + " to " + std::to_string(f.lastFrame);
}

// Reads one frame file and takes its statistics; touches nothing shared.
FrameOutcome ReadOutcome(const SequenceFrame& frame, std::int32_t type, std::string_view format) {
  FrameOutcome outcome{.frame = frame.frame, .path = frame.path, .statistics = {}, .error = {}};
  // An empty string means the path has no problem. Otherwise the problem becomes the frame's error
  // and no read is attempted.
  if (std::string problem = PathProblem(frame.path); !problem.empty()) {
    outcome.error = std::move(problem);
    return outcome;
  }
  std::string error;
  outcome.statistics = ReadFrameStatistics(frame.path, type, error);
  if (!outcome.statistics) outcome.error = std::string(format) + ": " + error;
  return outcome;
}

}  // namespace

StatsReport GatherStats(const FoundSequence& found, const FrameSelection& selection,
                        const std::string& picked, const FileFormat& format,
                        const StatsThresholds& thresholds, std::size_t jobs) {
  StatsReport report{.sequence = &found,
                     .selection = &selection,
                     .picked = picked,
                     .thresholds = thresholds,
                     .frames = {},
                     .findings = {}};
  {
    // The enclosing block ends the bar's lifetime once the frames are read, before the findings
    // are worked out.
    ProgressBar bar("reading", static_cast<std::int64_t>(selection.files.size()));
    const std::int32_t type = found.importer.type;
    const std::string_view name = format.name();
    // Each job gets an index and builds its own outcome from the file at that index. The jobs
    // refer to locals of this function, so they must all have finished when RunFrameJobs returns.
    report.frames = RunFrameJobs<FrameOutcome>(
        selection.files.size(), jobs,
        [&](std::size_t i) { return ReadOutcome(selection.files[i], type, name); },
        [&bar](std::size_t done) { bar.Show(static_cast<std::int64_t>(done)); });
  }
  // The missing frames are passed separately because they have no file in the selection and
  // therefore no outcome to be found through.
  report.findings = FindFrames(report.frames, selection.missing, thresholds);
  return report;
}

Json StatsDocument(const StatsReport& report) {
  const FoundSequence& found = *report.sequence;
  const FrameSelection& selection = *report.selection;
  Json missing = Json::array();
  // Each entry is a pair and becomes a two-element array: (3, 5) is written as [3, 5].
  for (const auto& [a, b] : selection.missing) missing.push_back({a, b});
  std::int64_t bad = 0;
  Json frames = Json::array();
  for (const FrameOutcome& f : report.frames) {
    frames.push_back(FrameJson(f));
    if (!f.statistics) ++bad;
  }
  Json findings = Json::array();
  for (const Finding& f : report.findings) {
    Json finding = {{"frame", f.frame}, {"kind", f.kind}, {"reason", f.reason}};
    // The key is present just for findings that span several frames; without it, the finding
    // covers "frame" alone.
    if (f.lastFrame != f.frame) finding["lastFrame"] = f.lastFrame;
    findings.push_back(std::move(finding));
  }
  const std::optional<double> median = MedianMaximumSpeed(report.frames);
  // The missing count comes from the selection and not from the length of "missingFrames", whose
  // entries are pairs. The count threshold is held as a fraction and written as a percentage, so
  // 0.25 appears as 25. The local arrays are moved in, so nothing may use them after this
  // statement.
  return {{"sequence",
           {{"file", report.picked},
            {"folder", FolderText(found.disk.folder)},
            {"prefix", found.disk.prefix},
            {"type", found.importer.type},
            {"typeName", SequenceTypeName(found.importer.type)},
            {"mesh", IsMesh(found.importer.type)},
            {"firstFrame", selection.first},
            {"lastFrame", selection.last},
            {"firstFrameOnDisk", found.disk.firstFrame()},
            {"lastFrameOnDisk", found.disk.lastFrame()},
            {"fileCount", selection.files.size()},
            {"badCount", bad},
            {"missingCount", selection.MissingCount()},
            {"missingFrames", std::move(missing)}}},
          {"thresholds",
           {{"countChangePercent", 100.0 * report.thresholds.countChange},
            {"speedFactor", report.thresholds.speedFactor}}},
          {"medianMaximumSpeed", median ? Json(*median) : Json(nullptr)},
          {"frames", std::move(frames)},
          {"findings", std::move(findings)}};
}

void PrintStatsTable(const StatsReport& report, std::ostream& out) {
  const FoundSequence& found = *report.sequence;
  const bool mesh = IsMesh(found.importer.type);
  std::vector<std::vector<std::string>> rows = {
      {"frame", mesh ? "vertices" : "count", "min x", "min y", "min z", "max x", "max y", "max z",
       "speed min", "mean", "max", "NaN pos", "NaN vel", mesh ? "" : "repeated ids"}};
  // The last column has two meanings: faces for a mesh, repeated ids for particles. The rows below
  // choose their last cell by the same flag.
  if (mesh) rows.front().back() = "faces";
  bool anyFields = false;
  for (const FrameOutcome& f : report.frames) {
    if (!f.statistics) {
      // The row stops after two cells; PrintRow accepts that, and the word still counts towards
      // the width of the second column.
      rows.push_back({std::to_string(f.frame), "unreadable"});
      continue;
    }
    const FrameStatistics& s = *f.statistics;
    // Cell turns NaN into "-", so this value blanks the speed columns of a frame without
    // velocities.
    const double none = std::nan("");
    // The cells must stay in the order of the header row, since nothing but their position ties
    // them together.
    rows.push_back({std::to_string(f.frame), std::to_string(s.count), Cell(s.boundsMin[0]),
                    Cell(s.boundsMin[1]), Cell(s.boundsMin[2]), Cell(s.boundsMax[0]),
                    Cell(s.boundsMax[1]), Cell(s.boundsMax[2]),
                    Cell(s.hasVelocity ? s.speed.min : none),
                    Cell(s.hasVelocity ? s.speed.mean : none),
                    Cell(s.hasVelocity ? s.speed.max : none), std::to_string(s.nonFinitePositions),
                    s.hasVelocity ? std::to_string(s.nonFiniteVelocities) : "-",
                    mesh                ? std::to_string(s.faces)
                    : s.repeatedIds < 0 ? "-"
                                        : std::to_string(s.repeatedIds)});
    // One frame with fields is enough to print the second table.
    anyFields |= !s.fields.empty();
  }
  PrintTable(rows, out);
  out << "(NaN pos, NaN vel: positions and velocities with a NaN or infinite component"
      << (mesh ? "" : "; repeated ids: particles whose id an earlier one has") << ")\n";

  if (anyFields) {
    out << "\nfields by frame (vectors by their length):\n";
    std::vector<std::vector<std::string>> fieldRows = {
        {"frame", "field", "min", "mean", "max", "NaN"}};
    // One row per frame and field, so the frame number repeats; unreadable frames add no row.
    for (const FrameOutcome& f : report.frames) {
      if (!f.statistics) continue;
      for (const FieldStatistics& field : f.statistics->fields) {
        fieldRows.push_back({std::to_string(f.frame), field.name, Cell(field.range.min),
                             Cell(field.range.mean), Cell(field.range.max),
                             std::to_string(field.range.nonFinite)});
      }
    }
    PrintTable(fieldRows, out);
  }

  out << "\n";
  // Even with nothing found, the limits in force are printed, so the reader knows what was tested:
  // a countChange of 0.1 shows as 10%.
  if (report.findings.empty()) {
    out << "no frame worth a look (count changes above "
        << Cell(100.0 * report.thresholds.countChange) << "%, maximum speeds above "
        << Cell(report.thresholds.speedFactor)
        << " times the median, NaN or infinite values, repeated ids, missing or unreadable "
           "frames)\n";
  } else {
    out << "frames worth a look:\n";
    for (const Finding& f : report.findings)
      out << "  " << FramesText(f) << ": " << f.reason << "\n";
  }
  std::int64_t bad = 0;
  for (const FrameOutcome& f : report.frames) bad += f.statistics ? 0 : 1;
  const FrameSelection& selection = *report.selection;
  // The number read is the selected files minus the bad ones: 10 files with 2 bad give "8 read, 2
  // bad". The subtraction is unsigned, so it relies on there being no more outcomes than selected
  // files.
  out << FolderText(found.disk.folder) << found.disk.prefix << ": frames " << selection.first
      << " to " << selection.last << PartText(selection, found.disk) << " on disk; "
      << selection.files.size() - static_cast<std::size_t>(bad) << " read, " << bad << " bad, "
      << selection.MissingCount() << " missing; " << report.findings.size()
      << (report.findings.size() == 1 ? " finding" : " findings") << "\n";
}

}  // namespace hyxel::tool
