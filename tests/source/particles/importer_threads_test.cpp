// Inside a host the library starts no threads of its own: an HXC frame whose channels the
// command line inflates side by side is read on the host's evaluating thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "formats/particles/channel_type.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

std::size_t ThreadsOfThisProcess() {
  std::size_t threads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++threads;
  }
  return threads;
}

class ImporterThreadsTest : public ImporterTest {};

TEST_F(ImporterThreadsTest, AnHxcFrameOfManyChannelsIsReadOnTheCallingThread) {
  std::vector<HxcFixtureChannel> channels = {
      Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, 4, 5, 6})),
      Channel("velocity", CHANNEL_FLOAT3, ValueBytes<float>({0, 1, 0, 0, 2, 0})),
      Channel("density", CHANNEL_FLOAT, ValueBytes<float>({1000, 1001})),
      Channel("id", CHANNEL_INT32, ValueBytes<std::int32_t>({10, 11}))};
  const std::string path = dir.File("fluid_00000.hxc");
  WriteFileBytes(path, HxcFileBytes(3, 2, channels));
  const std::size_t before = ThreadsOfThisProcess();

  AddImporter(path);
  EvaluateAt(0);

  EXPECT_EQ(GroupIds().size(), 2u);
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
}  // namespace hyxel::testing
