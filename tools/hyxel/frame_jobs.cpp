// The --jobs option of the sequence commands.

#include "tools/hyxel/frame_jobs.h"

#include <charconv>
#include <cstdint>

namespace hyxel::tool {

std::optional<std::size_t> ParseJobs(std::string_view option, const std::string& text,
                                     std::string& error) {
  if (text.empty()) return HardwareThreads();
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, failure] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "8x" yields 8 with at short of end.
  // A sign, a leading blank or a number past 64 bits sets failure instead, so all of these end in
  // the message.
  if (failure != std::errc() || at != end || value < 1 || value > kMaxJobs) {
    error = std::string(option) + " " + text +
            ": the number of threads is a whole number from 1 to " + std::to_string(kMaxJobs);
    return std::nullopt;
  }
  return static_cast<std::size_t>(value);
}

}  // namespace hyxel::tool
