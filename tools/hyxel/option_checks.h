#pragma once
// Option values that several commands take, checked the same way everywhere. Each answers
// the value, or nullopt with a message that names the option and the text
// ("--percent abc: not a number").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hyxel::tool {

// A load percentage: a number from 0 to 100 (100 loads every particle).
std::optional<float> ParsePercent(std::string_view option, const std::string& text,
                                  std::string& error);

// A count such as --limit: a whole number, 0 or more.
std::optional<std::size_t> ParseCount(std::string_view option, const std::string& text,
                                      std::string& error);

// A finite number (--scale).
std::optional<double> ParseFiniteNumber(std::string_view option, const std::string& text,
                                        std::string& error);

}  // namespace hyxel::tool
