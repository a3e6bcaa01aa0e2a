/*
 * Draws a bar over its own line with a carriage return and clears it on Erase or destruction. The
 * terminal check is made once, at construction, and Show does nothing without one.
 */
#include "tools/hyxel/progress_bar.h"

#include <unistd.h>

#include <iostream>

namespace hyxel::tool {

ProgressBar::ProgressBar(std::string label, std::int64_t total)
    : label_(std::move(label)), total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  Erase();
}

void ProgressBar::Show(std::int64_t done) {
  if (!shown_) return;
  drawn_ = true;
  constexpr int kWidth = 40;
  // 5 of 8 fills 25 of the 40 cells; a total of 0 shows a full bar.
  const auto filled = static_cast<int>(total_ > 0 ? done * kWidth / total_ : kWidth);
  std::cerr << "\r" << label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << done << "/"
            << total_ << std::flush;
}

void ProgressBar::Erase() {
  if (drawn_) std::cerr << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace hyxel::tool
