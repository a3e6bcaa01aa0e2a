// Frame file naming and sequence range scans.

#include "sequences/frame_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "utilities/text_utils.h"

namespace hyxel {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// Sets just the fields a file name is built from; the path stays empty, which shows that building
// a name does not need it.
FrameSequence Named(std::int32_t type, std::string folder, std::string prefix,
                    std::int32_t digits) {
  FrameSequence sequence;
  sequence.type = type;
  sequence.folder = std::move(folder);
  sequence.prefix = std::move(prefix);
  sequence.frameDigits = digits;
  return sequence;
}

TEST(BuildFrameFileName, FormatsFolderPrefixNumberAndExtension) {
  struct Case {
    std::int32_t type;
    std::int32_t digits;
    std::int32_t frame;
    const char* expected;
  };
  // The digit count is a minimum width: 7 is padded to 007 while 1234 is not cut to three digits.
  // A minus sign takes one place of the width, so -3 in five places is -0003. A width of zero or
  // less leaves the number out altogether, and an unknown type keeps the dot with no extension
  // after it.
  const Case cases[] = {
      {SEQ_PARTICLE_BIN, 5, 10, "D:\\fluids\\splash_00010.bin"},
      {SEQ_PARTICLE_BIN, 3, 7, "D:\\fluids\\splash_007.bin"},
      {SEQ_PARTICLE_BIN, 3, 1234, "D:\\fluids\\splash_1234.bin"},
      {SEQ_PARTICLE_BIN, 5, -3, "D:\\fluids\\splash_-0003.bin"},
      {SEQ_PARTICLE_BIN, 0, 42, "D:\\fluids\\splash_.bin"},
      {SEQ_PARTICLE_BIN, -2, 42, "D:\\fluids\\splash_.bin"},
      {SEQ_PARTICLE_PXY, 2, 1, "D:\\fluids\\splash_01.pxy"},
      {SEQ_MESH_BIN, 2, 1, "D:\\fluids\\splash_01.bin"},
      {SEQ_MESH_LWO, 2, 1, "D:\\fluids\\splash_01.lwo"},
      {SEQ_MESH_MD, 2, 1, "D:\\fluids\\splash_01.md"},
      {SEQ_PARTICLE_HXC, 2, 1, "D:\\fluids\\splash_01.hxc"},
      {17, 2, 1, "D:\\fluids\\splash_01."},
  };
  for (const Case& c : cases) {
    const auto name =
        BuildFrameFileName(Named(c.type, "D:\\fluids\\", "splash_", c.digits), c.frame);
    ASSERT_TRUE(name.has_value()) << c.expected;
    EXPECT_EQ(*name, c.expected);
  }
}

TEST(BuildFrameFileName, RefusesNamesLongerThanTheLimit) {
  // folder + prefix + 5 digits + ".bin" is exactly the limit, one more character is refused.
  const std::string folder(kMaxTextLength - 9 - 1, 'f');
  // The 9 stands for five digits plus ".bin" and the 1 for the slash, so the folder with its slash
  // is kMaxTextLength - 9 characters and the full name lands exactly on the limit.
  EXPECT_EQ(BuildFrameFileName(Named(SEQ_PARTICLE_BIN, folder + "/", "", 5), 1)->size(),
            kMaxTextLength);
  EXPECT_FALSE(BuildFrameFileName(Named(SEQ_PARTICLE_BIN, folder + "/", "a", 5), 1));
  // Here the sixth digit is the one character too many. In the next line the width alone exceeds
  // the limit, with folder and prefix empty.
  EXPECT_FALSE(BuildFrameFileName(Named(SEQ_PARTICLE_BIN, folder + "/", "", 6), 123456));
  EXPECT_FALSE(BuildFrameFileName(Named(SEQ_PARTICLE_BIN, "", "", 2'000'000'000), 1));
}

TEST(DetectFrameDigits, CountsTheDigitsBeforeTheExtension) {
  struct Case {
    const char* path;
    std::int32_t digits;
  };
  // Digits are counted backwards from the last dot. In 00012 all five count, but in 00010 the
  // count ends at the 1 that follows the final 0, giving 1. Without a dot after the last
  // separator, or with nothing before the dot, the count is 0.
  const Case cases[] = {
      {"fluid_00012.bin", 5}, {"fluid_00000.bin", 5}, {"fluid_00010.bin", 1},
      {"fluid.bin", 0},       {"fluid_12.bin", 2},    {"fluid_00012", 0},
      {".00012", 0},          {"D:\\a.b\\file", 0},   {"12345.bin", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectFrameDigits(c.path), c.digits) << c.path;
}

TEST(SplitSequencePath, SplitsFolderAndPrefix) {
  struct Case {
    const char* path;
    std::int32_t digits;
    const char* folder;
    const char* prefix;
    std::int32_t picked;
  };
  // The digit count decides where the prefix ends: fluid_00010 with one digit splits into
  // fluid_0001 and number 0, with five into fluid_ and 10. A count larger than the name stops at
  // the folder, so /a/12.bin with five digits has an empty prefix and number 12.
  const Case cases[] = {
      {"D:\\fluids\\splash_00012.bin", 5, "D:\\fluids\\", "splash_", 12},
      {"/data/fluid_00010.bin", 1, "/data/", "fluid_0001", 0},
      {"/data/fluid_00010.bin", 5, "/data/", "fluid_", 10},
      {"fluid_00012.bin", 5, "", "fluid_", 12},
      {"D:\\a.b\\file", 0, "D:\\a.b\\file", "", 0},
      {"/a/12.bin", 5, "/a/", "", 12},
      {"/a/fluid", 0, "/a/", "fluid", 0},
  };
  for (const Case& c : cases) {
    FrameSequence sequence;
    sequence.path = c.path;
    sequence.frameDigits = c.digits;
    ASSERT_TRUE(SplitSequencePath(sequence));
    EXPECT_EQ(sequence.folder, c.folder) << c.path;
    EXPECT_EQ(sequence.prefix, c.prefix) << c.path;
    EXPECT_EQ(PickedFrameNumber(sequence), c.picked) << c.path;
  }
}

TEST(SplitSequencePath, RefusesAPathLongerThanTheLimit) {
  FrameSequence sequence;
  sequence.folder = "old/";
  // The tail "_00001.bin" has 10 characters, so the path is kMaxTextLength + 1 long, one over the
  // limit.
  sequence.path = std::string(kMaxTextLength - 9, 'a') + "_00001.bin";
  EXPECT_FALSE(SplitSequencePath(sequence));
  // The old folder is cleared on refusal, so it cannot be combined with a path it does not belong
  // to.
  EXPECT_EQ(sequence.folder, "");
  EXPECT_EQ(sequence.prefix, "");
}

class ScanFrameRangeTest : public ::testing::Test {
 protected:
  // The scan goes by file names, so one byte of content is enough.
  void Create(const std::string& name) { WriteFileBytes(dir.File(name), {1}); }
  TempDir dir;
};

TEST_F(ScanFrameRangeTest, FindsTheUnbrokenRunAroundThePickedFile) {
  // The number is appended to four zeros, so f must stay a single digit to keep the names five
  // digits wide.
  for (int f = 3; f <= 9; ++f) Create("a_0000" + std::to_string(f) + ".bin");
  Create("a_00011.bin");  // beyond the gap at 10
  FrameSequence sequence;
  ASSERT_TRUE(SetSequenceFromFile(sequence, dir.File("a_00005.bin")));
  EXPECT_EQ(sequence.frameDigits, 5);
  EXPECT_EQ(sequence.folder, dir.path().string() + "/");
  EXPECT_EQ(sequence.prefix, "a_");
  // From the picked 5 the run goes down to 3, as 2 is missing, and up to 9, as 10 is missing; file
  // 11 is not reached.
  EXPECT_EQ(sequence.firstFrame, 3);
  EXPECT_EQ(sequence.lastFrame, 9);
}

TEST_F(ScanFrameRangeTest, ALonePickedFileIsASingleFrame) {
  Create("b_0042.pxy");
  FrameSequence sequence;
  sequence.type = SEQ_PARTICLE_PXY;
  // The picked file is taken to exist, so even a missing one gives its own frame.
  for (const char* name : {"b_0042.pxy", "c_0007.pxy"}) {
    // The same sequence is used for both names, so the second pass also shows that the range 42 to
    // 42 is replaced by 7 to 7.
    ASSERT_TRUE(SetSequenceFromFile(sequence, dir.File(name)));
    EXPECT_EQ(sequence.firstFrame, sequence.lastFrame) << name;
  }
  EXPECT_EQ(sequence.lastFrame, 7);
}

TEST_F(ScanFrameRangeTest, ChangingTheDigitsRescansWithTheNewPrefix) {
  for (const char* name : {"fluid_00009.bin", "fluid_00010.bin", "fluid_00011.bin"}) Create(name);
  FrameSequence sequence;
  ASSERT_TRUE(SetSequenceFromFile(sequence, dir.File("fluid_00010.bin")));
  EXPECT_EQ(sequence.frameDigits, 1);
  EXPECT_EQ(sequence.prefix, "fluid_0001");
  // With the prefix fluid_0001, the files 00010 and 00011 are frames 0 and 1, and 00009 does not
  // match at all.
  EXPECT_EQ(sequence.firstFrame, 0);
  EXPECT_EQ(sequence.lastFrame, 1);  // fluid_00011.bin
  sequence.frameDigits = 5;
  // The split has to come before the scan, because the scan looks for files by the prefix that the
  // split derives from the new digit count.
  SplitSequencePath(sequence);
  ScanFrameRange(sequence);
  EXPECT_EQ(sequence.prefix, "fluid_");
  EXPECT_EQ(sequence.firstFrame, 9);
  EXPECT_EQ(sequence.lastFrame, 11);
}

TEST_F(ScanFrameRangeTest, ANameWithoutDigitsGetsTheSingleFrameZero) {
  Create("still.bin");
  FrameSequence sequence;
  // The old range is set to values that would show if the call left it untouched.
  sequence.firstFrame = 4;
  sequence.lastFrame = 8;
  ASSERT_TRUE(SetSequenceFromFile(sequence, dir.File("still.bin")));
  EXPECT_EQ(sequence.frameDigits, 0);
  EXPECT_EQ(sequence.firstFrame, 0);
  EXPECT_EQ(sequence.lastFrame, 0);
  // With no digits the number is left out of the name, so whichever frame is asked for gives the
  // picked file.
  EXPECT_EQ(*BuildFrameFileName(sequence, 123), dir.File("still.bin"));
}

TEST(SetSequenceFromFile, EmptyKeepsThePathAndOverlongIsRefused) {
  FrameSequence sequence;
  ASSERT_TRUE(SetSequenceFromFile(sequence, "/nowhere/x_00001.md"));
  sequence.frameDigits = 2;
  // An empty name works on the stored path again: the digit count changed by hand above is
  // detected anew as 5.
  ASSERT_TRUE(SetSequenceFromFile(sequence, ""));
  EXPECT_EQ(sequence.path, "/nowhere/x_00001.md");
  EXPECT_EQ(sequence.frameDigits, 5);

  const std::string longPath = "/" + std::string(kMaxTextLength, 'a') + "_00001.bin";
  // The refusal leaves the path and prefix as they were, unlike SplitSequencePath, which clears
  // the folder and prefix of a path that is too long.
  EXPECT_FALSE(SetSequenceFromFile(sequence, longPath));
  EXPECT_EQ(sequence.path, "/nowhere/x_00001.md");
  EXPECT_EQ(sequence.prefix, "x_");
}

}  // namespace
}  // namespace hyxel
