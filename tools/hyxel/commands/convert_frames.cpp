/*
 * Converts the frames of a sequence on several threads; a frame that fails says so in its own
 * report, so the caller can still count and name the others.
 */
#include "tools/hyxel/commands/convert_frames.h"

#include "tools/hyxel/frame_jobs.h"

namespace hyxel::tool {

ConvertReport ConvertFrame(const FrameConversion& job, const FrameConverter& converter,
                           const FileFormat& format, const ConvertOptions& options) {
  ConvertReport report;
  std::string error;
  // Detected again for each file, as one in the sequence may differ from the picked one. Formats
  // are compared by address.
  const FileFormat* found = DetectFormat(job.input, error);
  if (found == nullptr) {
    report.error = job.input + ": " + error;
  } else if (found != &format) {
    report.error = job.input + ": frame " + std::to_string(job.frame) + " is a " +
                   std::string(found->name()) + " file, not " + std::string(format.name());
  } else {
    // The format must have a sequence type; RunConvert has already refused those without one.
    if (!ConvertFrameFile(converter, job.input, *format.sequenceType(), job.output, options,
                          report)) {
      report.count = 0;
    }
  }
  return report;
}

std::vector<ConvertReport> ConvertFrames(const std::vector<FrameConversion>& jobs,
                                         const FrameConverter& converter, const FileFormat& format,
                                         const ConvertOptions& options, std::size_t threads,
                                         const std::function<void(std::size_t)>& progress) {
  // Each job reads its own entry by index, and the shared arguments are only read.
  return RunFrameJobs<ConvertReport>(
      jobs.size(), threads,
      [&](std::size_t i) { return ConvertFrame(jobs[i], converter, format, options); }, progress);
}

}  // namespace hyxel::tool
