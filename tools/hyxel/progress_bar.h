#pragma once
// A one-line progress bar on stderr, redrawn in place; silent unless stderr is a terminal.

#include <cstdint>
#include <string>

namespace hyxel::tool {

class ProgressBar {
 public:
  // `label` leads the line ("checking", "converting").
  ProgressBar(std::string label, std::int64_t total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Show(std::int64_t done);
  // Clears the bar so that a message can take the line.
  void Erase();

 private:
  std::string label_;
  std::int64_t total_;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace hyxel::tool
