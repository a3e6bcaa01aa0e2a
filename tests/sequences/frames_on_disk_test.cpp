/*
 * Checks that ScanFramesOnDisk, given one picked file, finds the frames that belong with it in the
 * same folder and works out which frame numbers are missing. A table of folders covers gaps,
 * padding, foreign names and numbers that don't fit; each case makes its files in a fresh folder,
 * scans, and compares the whole result. Two further tests cover a picked name without a folder,
 * which depends on the current directory of the process, and a folder that can't be listed.
 */
#include "sequences/frames_on_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::TempDir;
using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(ScanFramesOnDisk, FindsEveryFrameOfThePrefixAcrossGapsAndPaddings) {
  // `missing` holds runs with both ends included, so {2, 3} stands for the two frames 2 and 3.
  struct Case {
    const char* what;
    std::vector<std::string> files;  // "name/" makes a folder
    std::string picked;
    std::string prefix;
    std::int32_t first, last;
    Runs missing;
    std::vector<std::string> kept;  // file names of the frames, in frame order
  };
  // The prefix must match from the start of the name (`xs_2.bin` is out), a digit must follow it
  // (`s_.bin` is out) and the extension is compared with its case (`s_5.BIN` is out). A picked
  // name without a usable number becomes the single frame 0, with its whole stem as prefix;
  // 9999999999 is above the int32 limit of 2147483647 and is treated that way.
  const Case cases[] = {
      {"a gap",
       {"s_00000.bin", "s_00001.bin", "s_00004.bin", "s_00005.bin"},
       "s_00001.bin",
       "s_",
       0,
       5,
       {{2, 3}},
       {"s_00000.bin", "s_00001.bin", "s_00004.bin", "s_00005.bin"}},
      {"the whole digit run is the number",
       {"n_00009.bin", "n_00010.bin", "n_00011.bin"},
       "n_00010.bin",
       "n_",
       9,
       11,
       {},
       {"n_00009.bin", "n_00010.bin", "n_00011.bin"}},
      {"numbers past the padding",
       {"n_998.bin", "n_999.bin", "n_1000.bin"},
       "n_998.bin",
       "n_",
       998,
       1000,
       {},
       {"n_998.bin", "n_999.bin", "n_1000.bin"}},
      {"other prefixes and extensions left out",
       {"s_1.bin", "s_3.bin", "s_2.pxy", "t_2.bin", "xs_2.bin", "s_.bin", "s_5.BIN"},
       "s_1.bin",
       "s_",
       1,
       3,
       {{2, 2}},
       {"s_1.bin", "s_3.bin"}},
      {"a folder with a frame's name stands as that frame, for its reader to refuse",
       {"s_1.bin", "s_2.bin/", "s_4.bin/"},
       "s_1.bin",
       "s_",
       1,
       4,
       {{3, 3}},
       {"s_1.bin", "s_2.bin", "s_4.bin"}},
      {"no digits: one frame",
       {"fluid.bin", "fluid1.bin"},
       "fluid.bin",
       "fluid",
       0,
       0,
       {},
       {"fluid.bin"}},
      {"two names of one frame: the padded one",
       {"f_7.bin", "f_007.bin", "f_008.bin"},
       "f_008.bin",
       "f_",
       7,
       8,
       {},
       {"f_007.bin", "f_008.bin"}},
      {"a number beyond int32 stands alone",
       {"big_9999999999.bin", "big_1.bin"},
       "big_9999999999.bin",
       "big_9999999999",
       0,
       0,
       {},
       {"big_9999999999.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const std::string& name : c.files) {
      if (name.back() == '/') {
        std::filesystem::create_directory(dir.File(name));
      } else {
        // One byte is no readable frame, so the scan has to go by names alone.
        testing::WriteFileBytes(dir.File(name), {1});
      }
    }
    std::string error;
    const auto disk = ScanFramesOnDisk(dir.File(c.picked), error);
    ASSERT_TRUE(disk.has_value()) << error;
    EXPECT_EQ(disk->folder, dir.path().string() + "/");
    EXPECT_EQ(disk->prefix, c.prefix);
    EXPECT_EQ(disk->firstFrame(), c.first);
    EXPECT_EQ(disk->lastFrame(), c.last);
    EXPECT_EQ(disk->MissingRuns(), c.missing);
    std::int64_t missing = 0;
    // Both ends count, hence the + 1: the run {2, 3} adds 3 - 2 + 1 = 2.
    for (const auto& [a, b] : c.missing) missing += b - a + 1;
    EXPECT_EQ(disk->MissingCount(), missing);
    std::vector<std::string> kept;
    // The order matters: frames must come by number, while sorting by name would put `n_1000.bin`
    // before `n_998.bin`.
    for (const auto& [frame, path] : disk->files) {
      kept.push_back(std::filesystem::path(path).filename().string());
    }
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(ScanFramesOnDisk, NamesMissingFramesLikeThePickedFileAndListsTheCurrentFolder) {
  TempDir dir;
  for (const char* name : {"w_0003.md", "w_0006.md", "w_10000.md"}) {
    testing::WriteFileBytes(dir.File(name), {1});
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string error;
  const auto disk = ScanFramesOnDisk("w_0006.md", error);
  // The current folder belongs to the whole process, so it is restored before the first ASSERT,
  // which could leave the test early and strand later tests in the temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(disk.has_value()) << error;
  EXPECT_EQ(disk->folder, "");
  // The padding comes from the picked `w_0006.md`, not from the five-digit name beside it. It is a
  // minimum width: 4 becomes 0004, while 12345 is written in full.
  EXPECT_EQ(disk->digits, 4u);
  EXPECT_EQ(disk->FileName(4), "w_0004.md");
  EXPECT_EQ(disk->FileName(12345), "w_12345.md");
  EXPECT_EQ(disk->MissingRuns(), (Runs{{4, 5}, {7, 9999}}));
  // With no folder in the picked name, the stored paths have none either, so they open only while
  // the current folder stays the same.
  EXPECT_EQ(disk->files.at(10000), "w_10000.md");
}

TEST(ScanFramesOnDisk, ReportsAFolderThatCannotBeListed) {
  std::string error;
  // A folder that can't be read is a failure with a message, not an empty set of frames.
  EXPECT_FALSE(ScanFramesOnDisk("/no/such/folder/s_0001.bin", error).has_value());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace hyxel
