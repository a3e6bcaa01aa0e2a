/*
 * Turns the outcomes of reading a sequence's frames into a list of findings, each with a kind and
 * a readable reason. FindFrames first takes the median of the maximum speeds over all frames, then
 * walks the frames once, comparing each with the last one that read and with that median. Missing
 * runs are added up front, and a final sort puts everything in frame order. Nothing is shared
 * between calls, and the outcomes are only read.
 */
#include "tools/hyxel/commands/stats_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hyxel::tool {

namespace {

std::string Number(double value) {
  char text[32];
  // Four significant digits keep the reasons short: 1234567 prints as 1.235e+06, which fits the
  // buffer easily.
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2 positions, 1 velocity and density (3) are NaN or infinite"; empty when all are finite.
std::string NonFiniteText(const FrameStatistics& s) {
  std::vector<std::string> parts;
  if (s.nonFinitePositions > 0)
    parts.push_back(Plural(s.nonFinitePositions, "position", "positions"));
  if (s.nonFiniteVelocities > 0) {
    parts.push_back(Plural(s.nonFiniteVelocities, "velocity", "velocities"));
  }
  for (const FieldStatistics& f : s.fields) {
    if (f.range.nonFinite > 0) {
      parts.push_back(Plural(f.range.nonFinite, "value", "values") + " of " + f.name);
    }
  }
  if (parts.empty()) return {};
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part is joined with "and", the ones before it with commas: three parts read "a, b
    // and c", two read "a and b".
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text + " NaN or infinite";
}

}  // namespace

std::optional<double> MedianMaximumSpeed(const std::vector<FrameOutcome>& frames) {
  std::vector<double> maxima;
  for (const FrameOutcome& f : frames) {
    // NaN has to stay out because it breaks the ordering nth_element relies on, and an infinite
    // maximum would distort the median.
    if (f.statistics && f.statistics->hasVelocity && std::isfinite(f.statistics->speed.max)) {
      maxima.push_back(f.statistics->speed.max);
    }
  }
  if (maxima.empty()) return std::nullopt;
  const std::size_t middle = maxima.size() / 2;
  std::nth_element(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(middle),
                   maxima.end());
  double median = maxima[middle];
  // With an even count `middle` is the upper of the two middle values, and nth_element has left
  // nothing greater in front of it. The lower one is thus the largest of the front part: 4, 1, 3,
  // 10 gives 4 and 3, so 3.5.
  if (maxima.size() % 2 == 0) {
    median = (median + *std::max_element(maxima.begin(),
                                         maxima.begin() + static_cast<std::ptrdiff_t>(middle))) /
             2.0;
  }
  return median;
}

std::vector<Finding> FindFrames(const std::vector<FrameOutcome>& frames,
                                const std::vector<FrameRange>& missing,
                                const StatsThresholds& thresholds) {
  std::vector<Finding> findings;
  for (const auto& [first, last] : missing) {
    findings.push_back({first, last, "missing", "no file on disk"});
  }
  const std::optional<double> median = MedianMaximumSpeed(frames);
  // Frames must come in ascending order for this to be the neighbour. Unreadable frames leave it
  // alone, so if frame 7 does not read, 8 is compared with 6.
  const FrameOutcome* before = nullptr;  // the last frame that read
  for (const FrameOutcome& f : frames) {
    const auto add = [&](const char* kind, std::string reason) {
      findings.push_back({f.frame, f.frame, kind, std::move(reason)});
    };
    if (!f.statistics) {
      add("unreadable", f.error);
      continue;
    }
    const FrameStatistics& s = *f.statistics;
    if (before != nullptr) {
      const std::int64_t was = before->statistics->count;
      const double change = static_cast<double>(s.count - was);
      // A count of 0 has no share to measure against, so any rise from it is flagged. Otherwise
      // the change must exceed the threshold: at 0.25, going from 1000 to 1250 passes and 1251 is
      // flagged as 25.1%.
      if ((was == 0 && s.count != 0) ||
          (was != 0 && std::fabs(change) > thresholds.countChange * static_cast<double>(was))) {
        std::string share = was == 0
                                ? std::string()
                                : " (" + Number(100.0 * change / static_cast<double>(was)) + "%)";
        add("count", std::string(change > 0 ? "count rose" : "count fell") + " from " +
                         std::to_string(was) + " at frame " + std::to_string(before->frame) +
                         " to " + std::to_string(s.count) + share);
      }
    }
    // A median of 0 gives no usable ratio, so the check is skipped. With a median of 2 and a
    // factor of 10, a maximum of 20 passes and 21 is reported as 10.5 times.
    if (median && *median > 0.0 && s.hasVelocity &&
        s.speed.max > thresholds.speedFactor * *median) {
      add("speed", "maximum speed " + Number(s.speed.max) + " is " + Number(s.speed.max / *median) +
                       " times the sequence's median maximum " + Number(*median));
    }
    if (std::string text = NonFiniteText(s); !text.empty()) add("non-finite", std::move(text));
    if (s.repeatedIds > 0) {
      add("repeated-ids",
          Plural(s.repeatedIds, "particle repeats", "particles repeat") + " the id of another");
    }
    before = &f;
  }
  // Only frame numbers are compared, and the stable sort keeps several findings of one frame in
  // the order they were added above.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.frame < b.frame; });
  return findings;
}

}  // namespace hyxel::tool
