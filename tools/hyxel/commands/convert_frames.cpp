#include "tools/hyxel/commands/convert_frames.h"

namespace hyxel::tool {

ConvertReport ConvertFrame(const FrameConversion& job, const FrameConverter& converter,
                           const FileFormat& format, const ConvertOptions& options) {
  ConvertReport report;
  std::string error;
  const FileFormat* found = DetectFormat(job.input, error);
  if (found == nullptr) {
    report.error = job.input + ": " + error;
  } else if (found != &format) {
    report.error = job.input + ": frame " + std::to_string(job.frame) + " is a " +
                   std::string(found->name()) + " file, not " + std::string(format.name());
  } else {
    if (!converter.Convert(job.input, *format.sequenceType(), job.output, options, report)) {
      report.count = 0;
    }
  }
  return report;
}

std::vector<ConvertReport> ConvertFrames(const std::vector<FrameConversion>& jobs,
                                         const FrameConverter& converter, const FileFormat& format,
                                         const ConvertOptions& options,
                                         const std::function<void(std::size_t)>& progress) {
  std::vector<ConvertReport> reports(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    progress(i);
    reports[i] = ConvertFrame(jobs[i], converter, format, options);
  }
  progress(jobs.size());
  return reports;
}

}  // namespace hyxel::tool
