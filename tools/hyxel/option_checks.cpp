/*
 * Turns the text of numeric options into values, or into nullopt with a message that quotes the
 * option and the text as typed. ParsePercent builds on ParseFiniteNumber and adds the range;
 * ParseCount goes straight to ParseWhole, the shared strict parser.
 */
#include "tools/hyxel/option_checks.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace hyxel::tool {

namespace {

// "--percent abc: ...", or "--set PI_LOAD_PERCENT=abc: ..." for an option ending in "=".
std::string Named(std::string_view option, const std::string& text, std::string_view problem) {
  const bool joined = !option.empty() && option.back() == '=';
  return std::string(option) + (joined ? "" : " ") + text + ": " + std::string(problem);
}

// Serves double and std::uint64_t alike. The whole text must be used up: "12x" leaves 12 in value
// but returns false, so value counts only after true.
template <typename T>
bool ParseWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [at, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc() && at == end;
}

}  // namespace

std::optional<double> ParseFiniteNumber(std::string_view option, const std::string& text,
                                        std::string& error) {
  double value = 0.0;
  // from_chars takes no leading "+": accept it as people write it.
  const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  if (!ParseWhole(digits, value)) {
    error = Named(option, text, "not a number");
    return std::nullopt;
  }
  // from_chars reads "inf" and "nan" as valid doubles, and a NaN would pass both range comparisons
  // in ParsePercent.
  if (!std::isfinite(value)) {
    error = Named(option, text, "not a finite number");
    return std::nullopt;
  }
  return value;
}

std::optional<float> ParsePercent(std::string_view option, const std::string& text,
                                  std::string& error) {
  const std::optional<double> value = ParseFiniteNumber(option, text, error);
  // The message is already set by ParseFiniteNumber, so it is passed on unchanged.
  if (!value) return std::nullopt;
  if (*value < 0.0) {
    error = Named(option, text, "a percentage cannot be negative (it takes 0 to 100)");
    return std::nullopt;
  }
  if (*value > 100.0) {
    error = Named(option, text, "above 100 (it takes 0 to 100; 100 loads every particle)");
    return std::nullopt;
  }
  return static_cast<float>(*value);
}

std::optional<std::size_t> ParseCount(std::string_view option, const std::string& text,
                                      std::string& error) {
  std::uint64_t value = 0;
  // Tested before parsing to give a message of its own; the unsigned parser would refuse "-3" as
  // not a whole number. A leading "+" is refused here, unlike in ParseFiniteNumber.
  if (!text.empty() && text[0] == '-') {
    error = Named(option, text, "cannot be negative");
    return std::nullopt;
  }
  if (!ParseWhole(text, value)) {
    error = Named(option, text, "not a whole number");
    return std::nullopt;
  }
  return static_cast<std::size_t>(value);
}

}  // namespace hyxel::tool
