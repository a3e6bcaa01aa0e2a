/*
 * Keeps one program-wide list of frame converters, filled by RegisterConverter and searched by
 * FindConverter in registration order, so the first converter that matches both extension and
 * sequence type wins.
 */
#include "tools/hyxel/converter.h"

#include <cctype>

namespace hyxel::tool {

namespace {

std::vector<std::unique_ptr<FrameConverter>>& Converters() {
  // Built on the first call, so registrars in other source files can add to it during static
  // initialization, whichever file starts first.
  static std::vector<std::unique_ptr<FrameConverter>> converters;
  return converters;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RegisterConverter(std::unique_ptr<FrameConverter> converter) {
  Converters().push_back(std::move(converter));
}

const std::vector<std::unique_ptr<FrameConverter>>& RegisteredConverters() {
  return Converters();
}

const FrameConverter* FindConverter(std::string_view extension, std::int32_t sequenceType) {
  for (const auto& converter : Converters()) {
    if (SameLetters(converter->extension(), extension) && converter->Reads(sequenceType)) {
      return converter.get();
    }
  }
  return nullptr;
}

}  // namespace hyxel::tool
