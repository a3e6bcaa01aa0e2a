// The shared binary reader and writer and the atomic file.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/temp_dir.h"
#include "utilities/atomic_file.h"
#include "utilities/binary_reader.h"
#include "utilities/binary_writer.h"

namespace hyxel {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The pointer owns the stream and closes it when its scope ends, which is why the tests write
// inside a block and reopen the file after it. If fopen fails the pointer is null and fclose is
// not called.
FilePtr Open(const std::string& path, const char* mode) {
  return FilePtr(std::fopen(path.c_str(), mode), &std::fclose);
}

TEST(BinaryIoTest, RoundTripsLittleEndianValuesThroughAFile) {
  testing::TempDir dir;
  const std::string path = dir.File("values.bin");
  {
    FilePtr file = Open(path, "wb");
    BinaryWriter writer(file.get());
    // Little-endian order puts the lowest byte first, so the file starts DA BA FA 00. The checks
    // of bytes 0 and 3 would fail if the order were reversed.
    writer.Write<std::uint32_t>(0x00FABADA);
    writer.Write<std::int16_t>(-2);
    const float vector[3] = {1.5f, -2.0f, 3.25f};
    writer.Write(vector);
    // The text takes the full six bytes of its field, whatever its length, which keeps the id
    // after it at byte 24.
    writer.WriteFixedText("abc", 6, "name");
    writer.Write<std::uint64_t>(0x0102030405060708ull);
    ASSERT_TRUE(writer.Flush()) << writer.error();
    // Magic, version, three floats, the name field and the id add up to 32 bytes, with no padding
    // between them.
    EXPECT_EQ(writer.offset(), 4u + 2 + 12 + 6 + 8);
  }
  const auto bytes = testing::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0xDA);
  EXPECT_EQ(bytes[3], 0x00);

  FilePtr file = Open(path, "rb");
  // A tiny buffer forces refills across value boundaries.
  BinaryReader reader(file.get(), 5);
  std::uint32_t magic = 0;
  std::int16_t version = 0;
  float vector[3] = {};
  char name[6] = {};
  std::uint64_t id = 0;
  EXPECT_TRUE(reader.Read(magic, "magic"));
  EXPECT_TRUE(reader.Read(version, "version"));
  // The 12-byte vector is longer than the 5-byte buffer, so no single fill can serve it. The same
  // holds for the 8-byte id.
  EXPECT_TRUE(reader.Read(vector, "vector"));
  EXPECT_TRUE(reader.ReadBytes(name, sizeof(name), "name"));
  EXPECT_TRUE(reader.Read(id, "id"));
  EXPECT_EQ(magic, 0x00FABADAu);
  EXPECT_EQ(version, -2);
  EXPECT_EQ(vector[2], 3.25f);
  EXPECT_STREQ(name, "abc");
  EXPECT_EQ(id, 0x0102030405060708ull);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(BinaryIoTest, ShortReadsFailWithAReasonAndStayFailed) {
  // Six bytes hold one whole word and half of another, so the second read starts inside the data
  // and runs past its end.
  const std::byte data[6] = {};
  BinaryReader reader(std::span<const std::byte>(data, sizeof(data)));
  // Starting from 7 shows that the first read really stored the zero from the data.
  std::uint32_t word = 7;
  EXPECT_TRUE(reader.Read(word, "magic"));
  EXPECT_FALSE(reader.Read(word, "particle count"));
  EXPECT_EQ(word, 0u);  // unchanged by the failed read
  EXPECT_EQ(reader.error(), "particle count needs 4 bytes at byte 4, but the file ends at byte 6");
  std::uint8_t byte = 0;
  EXPECT_FALSE(reader.Read(byte, "anything"));  // sticky, even though one byte remains
  // Once failed, a reader reports nothing left, so a loop that runs on remaining() ends.
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(BinaryIoTest, RequireAndSeekCheckAgainstTheSourceSize) {
  const std::byte data[16] = {};
  BinaryReader reader(std::span<const std::byte>(data, sizeof(data)));
  // Require checks the size without moving: after asking for all 16 bytes, the reader can still go
  // on. From byte 12 just 4 bytes are left, so asking for 5 fails.
  EXPECT_TRUE(reader.Require(16, "block"));
  EXPECT_TRUE(reader.Seek(12, "record"));
  EXPECT_FALSE(reader.Require(5, "4 floats"));
  EXPECT_FALSE(reader.ok());

  // Failure is sticky, so the seek past the end needs a reader of its own.
  BinaryReader seeker(std::span<const std::byte>(data, sizeof(data)));
  EXPECT_FALSE(seeker.Seek(17, "frame 3"));
  EXPECT_NE(seeker.error().find("past the end"), std::string::npos);

  std::uint64_t product = 0;
  // The product would be 2 to the power 70, which does not fit in 64 bits. The function reports
  // that instead of returning a wrapped value.
  EXPECT_FALSE(CheckedMultiply(std::uint64_t{1} << 40, std::uint64_t{1} << 30, product));
  EXPECT_TRUE(CheckedMultiply(1'000'000, 114, product));
  EXPECT_EQ(product, 114'000'000u);
}

// A file of the words 0 to 99,999, open for reading: far longer than a small reader buffer.
class CountingWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      FilePtr out = Open(path, "wb");
      BinaryWriter writer(out.get());
      // Each word takes four bytes, so word n lies at byte 4 * n and holds n. A test can thus tell
      // from a value where it was read. The file is 400,000 bytes long.
      for (std::uint32_t i = 0; i < 100'000; ++i) writer.Write(i);
      ASSERT_TRUE(writer.Flush());
    }
    file = Open(path, "rb");
    ASSERT_NE(file, nullptr);
  }

  testing::TempDir dir;
  // Members are initialised in the order they are declared, so the folder must stay above the path
  // built from it.
  const std::string path = dir.File("big.bin");
  // Declared last, so it is destroyed first: the stream is closed before the folder object goes
  // away. It is null until SetUp opens the file.
  FilePtr file{nullptr, &std::fclose};
};

TEST_F(CountingWordsTest, SeeksBackAndForthInAFileBeyondTheBuffer) {
  // The buffer holds 256 words, so the jumps to word 90,000 and back to word 3 land far outside
  // what one fill can cover.
  BinaryReader reader(file.get(), 1024);
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.Seek(4 * 90'000, "late"));
  ASSERT_TRUE(reader.Read(value, "value"));
  EXPECT_EQ(value, 90'000u);
  ASSERT_TRUE(reader.Seek(4 * 3, "early"));
  ASSERT_TRUE(reader.Read(value, "value"));
  EXPECT_EQ(value, 3u);
  // Word 3 ends at byte 16. Skipping 40 bytes leads to byte 56, which is word 14.
  ASSERT_TRUE(reader.Skip(4 * 10, "gap"));
  ASSERT_TRUE(reader.Read(value, "value"));
  EXPECT_EQ(value, 14u);
}

TEST_F(CountingWordsTest, LargeByteReadsTakeWhatIsBufferedThenTheRestAndKeepTheOffset) {
  BinaryReader reader(file.get(), 1024);
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.Read(value, "value"));  // the buffer now holds values 1 to 255
  // These are 320,000 bytes against a buffer of 1024. The first 255 words are already buffered and
  // the rest must follow on without a gap or an overlap, which the loop checks word by word.
  std::vector<std::uint32_t> values(80'000);
  ASSERT_TRUE(reader.ReadBytes(values.data(), 4 * values.size(), "values")) << reader.error();
  for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i + 1) << i;
  EXPECT_EQ(reader.offset(), 4u * 80'001);
  ASSERT_TRUE(reader.Read(value, "value"));
  EXPECT_EQ(value, 80'001u);
  // After the large read, going back to the start must not return stale buffer contents for the
  // new position.
  ASSERT_TRUE(reader.Seek(4 * 5, "early"));
  ASSERT_TRUE(reader.Read(value, "value"));
  EXPECT_EQ(value, 5u);
  // The reader stands at byte 24, after word 5, so 399,976 bytes are left and a request for
  // 400,000 fails. The message gives the position where the read began.
  values.resize(100'000);
  EXPECT_FALSE(reader.ReadBytes(values.data(), 4 * values.size(), "values"));
  EXPECT_EQ(reader.error(),
            "values needs 400000 bytes at byte 24, but the file ends at byte 400000");
}

TEST(BinaryIoTest, AReaderReadsIntoARecycledBufferAndHandsItOn) {
  testing::TempDir dir;
  const std::string path = dir.File("values.bin");
  {
    FilePtr file = Open(path, "wb");
    BinaryWriter writer(file.get());
    for (std::uint32_t i = 0; i < 64; ++i) writer.Write(i);
    ASSERT_TRUE(writer.Flush());
  }
  // The fill of 0xee is no expected value, so bytes the reader failed to overwrite would show up.
  BinaryReader::Buffer buffer(4096, std::byte{0xee});
  // Moving a vector keeps its storage, so the same address after each pass proves that the buffer
  // was reused and not allocated again.
  const std::byte* kept = buffer.data();
  for (std::uint32_t pass = 0; pass < 2; ++pass) {
    FilePtr file = Open(path, "rb");
    BinaryReader reader(file.get(), 4096, std::move(buffer));
    std::uint32_t value = 0;
    // Each pass reads a different word, 10 and then 11, so the value of the first pass cannot
    // satisfy the second.
    ASSERT_TRUE(reader.Seek(4 * (10 + pass), "value"));
    ASSERT_TRUE(reader.Read(value, "value"));
    EXPECT_EQ(value, 10 + pass);
    buffer = reader.ReleaseBuffer();
    EXPECT_EQ(buffer.data(), kept);
    // A released reader no longer reads from the buffer it gave away.
    EXPECT_FALSE(reader.Read(value, "value"));
    EXPECT_EQ(reader.error(), "reader closed");
  }
  // A buffer larger than the new reader asks for is let go.
  FilePtr file = Open(path, "rb");
  BinaryReader small(file.get(), 256, std::move(buffer));
  std::uint32_t value = 0;
  ASSERT_TRUE(small.Read(value, "value"));
  EXPECT_EQ(small.ReleaseBuffer().size(), 256u);
}

TEST(BinaryIoTest, OverlongFixedTextFailsTheWriter) {
  std::vector<unsigned char> sink;
  BinaryWriter writer(sink);
  // The field has 4 bytes and one is kept for the terminating zero, so 3 characters fit and these
  // 7 are refused, not cut short.
  writer.WriteFixedText("toolong", 4, "fluid name");
  EXPECT_FALSE(writer.ok());
  EXPECT_EQ(writer.error(), "fluid name is 7 characters long; at most 3 fit");
}

TEST(AtomicFileTest, AbandonedWriteKeepsTheOldFileAndCommitReplacesIt) {
  testing::TempDir dir;
  const std::string target = dir.File("frame.bin");
  testing::WriteFileBytes(target, {1, 2, 3});
  std::string error;
  {
    // The block ends without Commit, so destroying the object has to discard the partial text. The
    // folder count below shows that no temporary file stays behind.
    auto file = AtomicFile::Create(target, error);
    ASSERT_NE(file, nullptr) << error;
    std::fputs("partial", file->file());
  }  // dropped without commit
  EXPECT_EQ(testing::ReadFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  auto file = AtomicFile::Create(target, error);
  ASSERT_NE(file, nullptr) << error;
  // The text may still sit in the stream's buffer. The target is read while the object is alive,
  // so Commit itself must get the bytes onto the disk.
  std::fputs("new", file->file());
  ASSERT_TRUE(file->Commit(error)) << error;
  EXPECT_EQ(testing::ReadFileBytes(target), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

TEST(AtomicFileTest, FullDiskIsReportedAndTheTargetSurvives) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  {
    BinaryWriter writer(full);
    // Ten bytes can wait in a buffer without an error, so a full disk may not show until Flush. A
    // writer's result must not be trusted before that.
    writer.WriteZeros(10);
    EXPECT_FALSE(writer.Flush());
    EXPECT_NE(writer.error().find("No space left"), std::string::npos) << writer.error();
  }
  // The writer does not close the stream it was given; the caller does, after the writer is gone.
  std::fclose(full);

  testing::TempDir dir;
  std::string error;
  auto file = AtomicFile::Create(dir.File("missing-folder/frame.bin"), error);
  EXPECT_EQ(file, nullptr);
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

// Writes "new" through an AtomicFile onto `target`; the error, or empty on success.
std::string WriteNew(const std::string& target) {
  std::string error;
  auto file = AtomicFile::Create(target, error);
  if (file == nullptr) return error;
  std::fputs("new", file->file());
  // The result is not needed here, because callers compare the error text and an empty text means
  // success.
  file->Commit(error);
  return error;
}

TEST(AtomicFileTest, WritesThroughSymbolicLinksAndKeepsThem) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  const std::string real = dir.File("real/frame.bin");
  testing::WriteFileBytes(real, {1, 2, 3});
  // A relative link to a relative link, and a link whose file does not exist yet.
  std::filesystem::create_symlink("real/frame.bin", dir.path() / "hop.bin");
  // Relative links are resolved from the folder that holds them: link.bin leads to hop.bin and
  // that to real/frame.bin. Replacing a link instead of the final file would break the chain.
  std::filesystem::create_symlink("hop.bin", dir.path() / "link.bin");
  std::filesystem::create_symlink(dir.path() / "real/new.bin", dir.path() / "dangling.bin");

  EXPECT_EQ(WriteNew(dir.File("link.bin")), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "hop.bin"));
  EXPECT_EQ(testing::ReadFileBytes(real), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

  EXPECT_EQ(WriteNew(dir.File("dangling.bin")), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.bin"));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("real/new.bin")),
            (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  // No temporary is left in either folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 2);
  // The four entries are the folder "real" and the three links.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);
}

TEST(AtomicFileTest, RefusesTargetsThatAreNotRegularFiles) {
  testing::TempDir dir;
  const std::string fifo = dir.File("frame.fifo");
  // Opening a FIFO for writing normally blocks until a reader appears, so a target check that came
  // too late could hang here instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.File("frame.sock");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address holds the path in a short fixed array. The strict comparison leaves room for the
  // terminating zero that strcpy adds.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::create_symlink("frame.fifo", dir.path() / "fifo-link.bin");

  const struct {
    std::string target, reason;
    std::filesystem::file_type stays;
  } cases[] = {
      {fifo, "not a regular file", std::filesystem::file_type::fifo},
      {dir.File("fifo-link.bin"), "not a regular file", std::filesystem::file_type::symlink},
      {socketPath, "not a regular file", std::filesystem::file_type::socket},
      {dir.File("folder"), "is a folder", std::filesystem::file_type::directory},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteNew(c.target), "cannot write " + c.target + ": " + c.reason);
    // symlink_status does not follow links, so the link to the FIFO must still be a link itself.
    EXPECT_EQ(std::filesystem::symlink_status(c.target).type(), c.stays) << c.target;
  }
  ::close(listener);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);
}

}  // namespace
}  // namespace hyxel
