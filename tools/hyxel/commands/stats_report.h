#pragma once
// What `hyxel stats` shows: one JSON document (--json, and the input of the plot) or, for
// people, a table by frame, the fields' ranges and the frames worth a look.

#include <ostream>
#include <vector>

#include "tools/hyxel/commands/sequence_reading.h"
#include "tools/hyxel/commands/stats_findings.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

struct StatsReport {
  const FoundSequence* sequence = nullptr;
  const FrameSelection* selection = nullptr;
  std::string picked;
  StatsThresholds thresholds;
  std::vector<FrameOutcome> frames;
  std::vector<Finding> findings;
};

// Reads the frames of `selection` (of the sequence `found`, whose frames are in `format`)
// on `jobs` threads, with a progress bar when stderr is a terminal, and finds the frames
// worth a look.
StatsReport GatherStats(const FoundSequence& found, const FrameSelection& selection,
                        const std::string& picked, const FileFormat& format,
                        const StatsThresholds& thresholds, std::size_t jobs);

Json StatsDocument(const StatsReport& report);
void PrintStatsTable(const StatsReport& report, std::ostream& out);

}  // namespace hyxel::tool
