/*
 * Turns display and property names into the importer's codes, opens a sequence with them and
 * writes one picture per call. OpenParticlePreview has to succeed before WriteParticlePreview,
 * which plays the frame, draws the document and then reads the colour range back from the importer
 * for the legend. The name functions share one table, so parsing, printing and listing cannot
 * drift apart.
 */
#include "tools/hyxel/preview.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace hyxel::tool {

namespace {

// The position gives the code: entry 0 is code 1, so "age" at index 6 is 7. Reordering the names
// would change what every code means.
constexpr std::array<std::string_view, 14> kPropertyNames = {
    "velocity",  "normal",    "force",   "texture-u", "texture-v", "neighbors",   "age",
    "isolation", "viscosity", "density", "pressure",  "mass",      "temperature", "vorticity",
};

constexpr std::int32_t kColorGradient = 1054;
constexpr std::int32_t kAutoRange = 1065;
constexpr std::int32_t kRangeMin = 1066;
constexpr std::int32_t kRangeMax = 1067;
constexpr std::int32_t kFoundMin = 1068;
constexpr std::int32_t kFoundMax = 1069;

}  // namespace

bool ParseDisplayName(const std::string& text, std::int32_t& display) {
  constexpr std::array<std::string_view, 3> kNames = {"points", "circles", "box"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text == kNames[i]) {
      // Codes start at 1, so "box" at index 2 gives 3. An unknown name leaves `display` alone.
      display = static_cast<std::int32_t>(i) + 1;
      return true;
    }
  }
  return false;
}

bool ParsePropertyName(const std::string& text, std::int32_t& code) {
  if (text == "none" || text == "0") {
    code = 0;
    return true;
  }
  for (std::size_t i = 0; i < kPropertyNames.size(); ++i) {
    // Either spelling works: "age" and "7" both give 7. The digits are compared as text, so "07"
    // is refused.
    if (text == kPropertyNames[i] || text == std::to_string(i + 1)) {
      code = static_cast<std::int32_t>(i) + 1;
      return true;
    }
  }
  return false;
}

std::string PropertyName(std::int32_t code) {
  // Checked before the subtraction below, so 0 and codes past the table give "none" instead of a
  // bad index.
  if (code < 1 || code > static_cast<std::int32_t>(kPropertyNames.size())) return "none";
  return std::string(kPropertyNames[static_cast<std::size_t>(code - 1)]);
}

std::string PropertyNames() {
  std::string names;
  for (std::string_view name : kPropertyNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// Only the first run of '#' is replaced: "out_####.png" at frame 12 gives "out_0012.png". A number
// longer than the run is written in full, and a pattern without '#' gives the same path for every
// frame.
std::string FramePath(const std::string& pattern, std::int32_t frame) {
  const std::size_t start = pattern.find('#');
  if (start == std::string::npos) return pattern;
  std::size_t end = start;
  while (end < pattern.size() && pattern[end] == '#') ++end;
  char number[32];
  std::snprintf(number, sizeof number, "%0*d", static_cast<int>(end - start), frame);
  return pattern.substr(0, start) + number + pattern.substr(end);
}

bool OpenParticlePreview(ImporterSession& session, const std::string& file, std::int32_t fps,
                         const PreviewRequest& request, std::string& error, bool& badUsage) {
  std::vector<ParameterSetting> settings = {
      {"PI_DISPLAY", std::to_string(request.display)},
      {"PI_COLOR_PROPERTY", std::to_string(request.property)},
  };
  // The request's own settings come last, so one that names PI_DISPLAY or PI_COLOR_PROPERTY has
  // the final say.
  settings.insert(settings.end(), request.settings.begin(), request.settings.end());
  return session.Open(file, fps, settings, error, badUsage);
}

PreviewResult WriteParticlePreview(ImporterSession& session, std::int32_t frame,
                                   const PreviewRequest& request, const std::string& out) {
  PreviewResult result;
  const ImportedFrame played = session.Play(frame);
  result.particleCount = played.particleCount;
  result.problems = session.TakeMessages();
  // No loaded file is not a failure in itself: when FrameProblem has nothing to report, the
  // picture is still drawn and written.
  if (played.loadedFile.empty()) {
    if (std::string problem = session.FrameProblem(frame); !problem.empty()) {
      // An empty picture of a frame that has data would replace an earlier good one.
      result.problems.push_back(std::move(problem));
      // Reported as ok so that one unreadable frame does not count as a failed write; `skipped`
      // tells the two apart.
      result.ok = result.skipped = true;
      return result;
    }
  }
  host::RasterImage image = PreviewDocument(session.document(), request.view);
  const host::Container& bc = session.importer().data();
  // Read after the frame has played: with automatic range on, the legend shows the found limits,
  // otherwise the ones that were set.
  const bool automatic = bc.GetBool(kAutoRange, true);
  result.min = bc.GetReal(automatic ? kFoundMin : kRangeMin);
  result.max = bc.GetReal(automatic ? kFoundMax : kRangeMax);
  if (request.property != 0) {
    DrawLegend(image, {bc.GetGradient(kColorGradient), result.min, result.max});
  }
  result.ok = host::WritePng(image, out, result.error);
  return result;
}

}  // namespace hyxel::tool
