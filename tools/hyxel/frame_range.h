#pragma once
// Frame ranges given on the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace hyxel::tool {

// "A:B" with A <= B; none for anything else.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseFrameRange(const std::string& text);

}  // namespace hyxel::tool
