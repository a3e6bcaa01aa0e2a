// Lists, subset selection, text and path routines, probes.

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "utilities/id_list.h"
#include "utilities/particle_probe.h"
#include "utilities/select_subset.h"
#include "utilities/text_utils.h"
#include "utilities/vector_length.h"

namespace hyxel {
namespace {

TEST(IdListTest, PositionsCountFromZeroAndRestartAfterClear) {
  IdList list;
  EXPECT_EQ(ListAppend(&list, 7), 0);
  EXPECT_EQ(ListAppend(&list, 9), 1);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.first->value, 7);
  EXPECT_EQ(list.last->value, 9);
  ListClear(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(ListAppend(&list, 3), 0);
  // Positions start at 0, so -1 cannot be mistaken for one; it marks an append to no list.
  EXPECT_EQ(ListAppend(nullptr, 3), -1);
}

TEST(IdListTest, ClearsLongListsWithoutRecursion) {
  IdList list;
  // One nested call per node would risk exhausting the stack at a million nodes, so clearing has
  // to be a loop.
  for (int i = 0; i < 1'000'000; ++i) ListAppend(&list, i);
  EXPECT_EQ(list.last->position, 999'999);
  ListClear(&list);
  EXPECT_EQ(list.count, 0);
}

TEST(SelectSubsetTest, Cases) {
  struct Case {
    std::int32_t count;
    float percent;
    bool all;
    std::int32_t kept;
    // Empty both when everything is kept and when nothing is, so a caller must look at "all"
    // before it uses the indices.
    std::vector<std::int32_t> indices;
  };
  // The kept count is rounded down: 25% of 10 is 2.5 and keeps 2, and 33.3% of 3 is 0.999 and
  // keeps none. Above 100% counts as all.
  const Case cases[] = {
      {10, 100.0f, true, 10, {}},
      {10, 150.0f, true, 10, {}},
      {10, 50.0f, false, 5, {0, 2, 4, 6, 8}},
      {10, 25.0f, false, 2, {2, 6}},
      {3, 33.3f, false, 0, {}},
      {0, 50.0f, false, 0, {}},
      {10, 0.0f, false, 0, {}},
  };
  for (const Case& c : cases) {
    const SubsetSelection s = SelectSubset(c.count, c.percent);
    EXPECT_EQ(s.all, c.all) << c.count << " at " << c.percent;
    EXPECT_EQ(s.keptCount, c.kept) << c.count << " at " << c.percent;
    EXPECT_EQ(s.indices, c.indices) << c.count << " at " << c.percent;
  }
}

TEST(TextUtilsTest, EndsWithFoldsOnlyTheText) {
  EXPECT_TRUE(EndsWith("D:\\DATA\\FLUID.BIN", ".bin", false));
  EXPECT_FALSE(EndsWith("D:\\DATA\\FLUID.BIN", ".bin", true));
  // The text is shorter than the suffix, so there is no tail to compare and the answer must be
  // false.
  EXPECT_FALSE(EndsWith("a", ".bin", false));
  EXPECT_TRUE(EndsWith("x.bin", ".bin", true));
}

TEST(TextUtilsTest, JoinPathCases) {
  EXPECT_EQ(JoinPath("fluid_00001.bin", "D:\\scenes"), "D:\\scenes/fluid_00001.bin");
  // A backslash at the end of the folder already counts as a separator, so no slash is added.
  EXPECT_EQ(JoinPath("fluid_00001.bin", "D:\\scenes\\"), "D:\\scenes\\fluid_00001.bin");
  // A path with a drive letter is absolute and ignores the folder, just like one that starts with
  // a slash.
  EXPECT_EQ(JoinPath("E:\\x.bin", "D:\\scenes"), "E:\\x.bin");
  EXPECT_EQ(JoinPath("/abs/x.bin", "/tmp"), "/abs/x.bin");
  EXPECT_EQ(JoinPath("x.bin", ""), "x.bin");
  EXPECT_EQ(JoinPath("", "/tmp"), "");
  EXPECT_EQ(JoinPath("x.bin", "/tmp", 8), std::nullopt);  // "/tmp/x.bin" is 10 characters
}

TEST(TextUtilsTest, ControlCharactersAreEscapedAndOtherBytesKept) {
  using namespace std::string_literals;
  EXPECT_EQ(EscapeControlCharacters("\x1B[2Jred\a\t\n\x7F"s), "\\x1B[2Jred\\x07\\x09\\x0A\\x7F");
  // The s suffix keeps the zero byte inside the string; a plain C string would end at "a".
  EXPECT_EQ(EscapeControlCharacters("a\0b"s), "a\\x00b");
  // Bytes from 0x80 up pass unchanged, so UTF-8 text survives. The tilde, 0x7E, is the last
  // character before the escaped 0x7F.
  EXPECT_EQ(EscapeControlCharacters("position caf\xC3\xA9 \xFF~"), "position caf\xC3\xA9 \xFF~");
}

TEST(TextUtilsTest, OwnedBufferRefusesOverlongTextAndIgnoresEmpty) {
  std::string buffer = "kept";
  EXPECT_TRUE(CopyToOwnedBuffer(buffer, ""));
  EXPECT_EQ(buffer, "kept");
  // One character over the limit is refused and the old text stays; exactly the limit is accepted.
  EXPECT_FALSE(CopyToOwnedBuffer(buffer, std::string(kMaxTextLength + 1, 'x')));
  EXPECT_EQ(buffer, "kept");
  EXPECT_TRUE(CopyToOwnedBuffer(buffer, std::string(kMaxTextLength, 'x')));
  EXPECT_EQ(buffer.size(), kMaxTextLength);
  EXPECT_FALSE(HasText(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(HasText(""));
  EXPECT_TRUE(HasText("a"));
}

TEST(ParticleProbeTest, RecognisesOnlyTheParticleMagic) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("short.bin"), {0xDA, 0xBA, 0xFA});
  // This differs from the good file in the fourth byte alone, so comparing three bytes would not
  // be enough.
  testing::WriteFileBytes(dir.File("hxc.bin"), {0xDA, 0xBA, 0xFA, 0x70});
  // Two stray bytes follow the magic: the probe does not ask for a complete frame.
  testing::WriteFileBytes(dir.File("good.bin"), {0xDA, 0xBA, 0xFA, 0x00, 1, 2});
  EXPECT_FALSE(IsParticleBinFile(dir.File("short.bin")));
  EXPECT_FALSE(IsParticleBinFile(dir.File("hxc.bin")));
  EXPECT_FALSE(IsParticleBinFile(dir.File("missing.bin")));
  EXPECT_TRUE(IsParticleBinFile(dir.File("good.bin")));
}

TEST(VectorLengthTest, LengthAndSquare) {
  EXPECT_FLOAT_EQ(VectorLength(3, 4, 0), 5.0f);
  EXPECT_FLOAT_EQ(VectorLengthSquared(3, 4, 0), 25.0f);
  EXPECT_FLOAT_EQ(VectorLengthSquared(1, 2, 2), 9.0f);
}

}  // namespace
}  // namespace hyxel
