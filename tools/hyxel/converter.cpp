/*
 * Keeps the list of frame converters, looks one up by extension and sequence type, and runs
 * conversions so that running out of memory becomes a reported error. Registration hands ownership
 * to the list; lookups return plain pointers into it. The list has no lock, so registration must
 * not overlap with lookups.
 */
#include "tools/hyxel/converter.h"

#include <cctype>
#include <new>

namespace hyxel::tool {

namespace {

// Built on first use, so registrars that run during static initialisation find it ready in
// whatever order the files are initialised.
std::vector<std::unique_ptr<FrameConverter>>& Converters() {
  static std::vector<std::unique_ptr<FrameConverter>> converters;
  return converters;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ConvertFrameFile(const FrameConverter& converter, const std::string& input,
                      std::int32_t sequenceType, const std::string& output,
                      const ConvertOptions& options, ConvertReport& report) {
  try {
    return converter.Convert(input, sequenceType, output, options, report);
  } catch (const std::bad_alloc&) {
    report.error = input + ": not enough memory to convert it to " + output;
    if (report.count > 0)
      report.error += " (" + std::to_string(report.count) + " " + report.unit + ")";
    // Cleared only after the message has used it.
    report.count = 0;
    return false;
  }
}

void RegisterConverter(std::unique_ptr<FrameConverter> converter) {
  Converters().push_back(std::move(converter));
}

const std::vector<std::unique_ptr<FrameConverter>>& RegisteredConverters() {
  return Converters();
}

const FrameConverter* FindConverter(std::string_view extension, std::int32_t sequenceType) {
  for (const auto& converter : Converters()) {
    // The first registered match wins.
    if (SameLetters(converter->extension(), extension) && converter->Reads(sequenceType)) {
      return converter.get();
    }
  }
  return nullptr;
}

}  // namespace hyxel::tool
