#pragma once
// The frame loop every exporter runs: the checks of its range and naming, the frame file
// names, and the report of frames that were not written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hyxel {

// Frames first, first + step, ... up to last, made one at a time as the loop asks (a range
// may hold billions of frames) and counted in 64 bits so a range that ends near the largest
// frame still ends.
class FrameSteps {
 public:
  class Iterator {
   public:
    Iterator(std::int64_t first, std::int64_t step, std::int64_t index)
        : first_(first), step_(step), index_(index) {}
    std::int64_t operator*() const { return first_ + index_ * step_; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    std::int64_t first_, step_, index_;
  };

  FrameSteps(std::int32_t first, std::int32_t last, std::int32_t step)
      : first_(first),
        step_(step),
        count_(step < 1 || last < first ? 0
                                        : (static_cast<std::int64_t>(last) - first) / step + 1) {}
  Iterator begin() const { return {first_, step_, 0}; }
  Iterator end() const { return {first_, step_, count_}; }
  std::int64_t size() const { return count_; }

 private:
  std::int64_t first_, step_, count_;
};

inline FrameSteps ExportFrames(std::int32_t first, std::int32_t last, std::int32_t step) {
  return {first, last, step};
}

// The message that refuses a range (an end before the start), or none.
std::optional<std::string> CheckFrameRange(std::int32_t first, std::int32_t last);
// The message that refuses a digit count outside 0..10, or none.
std::optional<std::string> CheckFrameDigits(std::int32_t digits);

// "<folder>/<name><frame, zero padded to digits>.<extension>"; none when longer than a path
// text may be (a cut name could overwrite another frame's file).
std::optional<std::string> FrameFilePath(const std::string& folder, const std::string& name,
                                         std::int32_t digits, std::int64_t frame,
                                         const std::string& extension);
// The message that refuses a naming whose first or last frame name is too long, or none.
std::optional<std::string> CheckFrameFilePaths(const std::string& folder, const std::string& name,
                                               std::int32_t digits, std::int32_t first,
                                               std::int32_t last, const std::string& extension);

// Counts the files of an export and the ones that were not written.
class ExportReport {
 public:
  void Written(const std::string& path) { written_.push_back(path); }
  void Failed(const std::string& path, const std::string& reason);
  // Written when `error` is empty, else failed for it.
  void Add(const std::string& path, const std::string& error) {
    error.empty() ? Written(path) : Failed(path, error);
  }

  const std::vector<std::string>& written() const { return written_; }
  std::int64_t failures() const { return failures_; }
  // "Ready", or the count of frames not written with the first one and why.
  std::string Status() const;

 private:
  std::vector<std::string> written_;
  std::int64_t failures_ = 0;
  std::string firstFailure_;
};

}  // namespace hyxel
