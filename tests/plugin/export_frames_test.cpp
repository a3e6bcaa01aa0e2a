// The exporters' frame loop: stepped frames made one at a time, to the last frame a 32-bit
// field holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plugin/export_frames.h"

namespace hyxel {
namespace {

TEST(ExportFramesTest, StepsAreMadeAsTheLoopAsks) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t first, last, step;
    std::int64_t count;
    std::vector<std::int64_t> head;  // every frame, or the first ones of a long range
  } cases[] = {
      {0, 10, 3, 4, {0, 3, 6, 9}},
      {5, 5, 1, 1, {5}},
      {5, 4, 1, 0, {}},
      {0, 10, 0, 0, {}},
      {kMax - 2, kMax, 2, 2, {kMax - 2, kMax}},
      // Four billion frames: counted, never listed.
      {kMin, kMax, 1, std::int64_t{1} << 32, {kMin, kMin + 1, kMin + 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    const FrameSteps frames = ExportFrames(c.first, c.last, c.step);
    EXPECT_EQ(frames.size(), c.count);
    std::vector<std::int64_t> head;
    for (std::int64_t f : frames) {
      if (head.size() == c.head.size()) break;
      head.push_back(f);
    }
    EXPECT_EQ(head, c.head);
  }
}

}  // namespace
}  // namespace hyxel
