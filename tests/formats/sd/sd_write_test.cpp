// Writing SD files: failures are reported and never replace the file that was there.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "formats/sd/sd_write.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

// Caps the size of files this process writes, so writes fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit is set. By default it ends the process when a write
    // passes the limit; ignored, the write fails with "File too large" and the code under test can
    // report it.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first, so no write can meet it once the old handler is back.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  // The limit belongs to the whole process, so it has to be put back for the tests that follow.
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(SDWriteTest, AFailedWriteIsReportedAndTheExistingFileStays) {
  struct Case {
    const char* what;
    int frames;
    bool aWriteFails;  // more than the writer buffers: a write answers 0 before the close
  };
  for (const Case& c :
       {Case{"fails when closing", 50, false}, Case{"fails while writing", 10000, true}}) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string path = dir.File("scene.sd");
    testing::WriteFileBytes(path, {1, 2, 3});
    // Both start at 1, so a single failing write turns written to 0 for good.
    int written = 1;
    int closed = 1;
    std::string error;
    {
      // Declared before the file, so the file is destroyed while the limit still holds. The checks
      // after the block run without it.
      FileSizeLimit limit(4096);
      auto file = OpenSDFile(path, true);
      ASSERT_NE(file, nullptr);
      file->header.objectCount = 1;
      file->header.lastFrame = c.frames - 1;
      written &= WriteSDHeader(*file);
      SDObjectHeader object;
      object.name = "Cube";
      written &= WriteSDObjectHeader(*file, object);
      SDObjectFrame frame;
      frame.name = object.name;
      for (int f = 0; f < c.frames && written; ++f) {
        written &= WriteSDFrameNumber(*file, f) & WriteSDObjectFrame(*file, frame);
      }
      closed = CloseSDFileStream(*file);
      error = file->error;
    }
    EXPECT_EQ(written, c.aWriteFails ? 0 : 1);
    // Closing fails in both cases, so a caller who checks only the close still learns of a write
    // that failed earlier.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(error.rfind("cannot write " + path + ": write failed at byte ", 0), 0u) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(testing::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // Only scene.sd is left in the directory: no partly written file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(SDWriteTest, AFileThatCannotBeOpenedGivesNoRecord) {
  testing::TempDir dir;
  struct Case {
    std::string path;
    bool forWriting;
    const char* error;
  };
  const Case cases[] = {
      {dir.File("missing/scene.sd"), true, "No such file or directory"},
      {dir.File("missing.sd"), false, "No such file or directory"},
      {dir.File(std::string(600, 'a') + ".sd"), true, "the path is longer than 511 characters"},
      {"", false, "no file name given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // With no record returned, this string is the one place the reason can go.
    std::string error;
    EXPECT_EQ(OpenSDFile(c.path, c.forWriting, &error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace hyxel
