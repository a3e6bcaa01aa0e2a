/*
 * Splits the text at its first colon and reads each half with std::stoi, whose exceptions for
 * non-numbers and overflow become nullopt. Comparing used with the length of each half refuses
 * trailing text, as in "1:5x" or "1:2:3".
 */
#include "tools/hyxel/frame_range.h"

#include <exception>

namespace hyxel::tool {

std::optional<std::pair<std::int32_t, std::int32_t>> ParseFrameRange(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  try {
    std::size_t used = 0;
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    const int first = std::stoi(a, &used);
    if (used != a.size()) return std::nullopt;
    const int last = std::stoi(b, &used);
    if (used != b.size() || first > last) return std::nullopt;
    return std::make_pair(first, last);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace hyxel::tool
