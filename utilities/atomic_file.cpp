// Writing through a temporary file and renaming it into place.

#include "utilities/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace hyxel {

namespace {

// Creates a uniquely named temporary beside the target, lets the caller write to its stream, and
// either renames it over the target or deletes it. The object owns both the stream and the
// temporary's name: a null file_ means the stream is closed, an empty temporary_ means nothing is
// left to remove. Errors are worded from errno, so it has to be read before another call can
// change it.
std::string SystemError() {
  return std::strerror(errno);
}

}  // namespace

AtomicFile::AtomicFile(Key, std::string target, std::string temporary, std::FILE* file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& target, std::string& error) {
  static std::atomic<unsigned> counter{0};
  // O_EXCL with a fresh name per try: never reuses or follows an existing file, and the
  // mode 0666 lets the user's umask decide the permissions, as for a plain fopen.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For target "a.sd" and process 812 the first name is "a.sd.tmp-812-0". Staying in the
    // target's folder keeps both on one file system, which rename needs.
    const std::string temporary =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Only a taken name is worth another try, with the next counter value; other errors would
      // just repeat.
      if (errno == EEXIST) continue;
      const std::string reason = SystemError();
      error = "cannot create " + target + ": " + reason;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      // Saved first because close and unlink may overwrite errno.
      const std::string reason = SystemError();
      error = "cannot open " + target + " for writing: " + reason;
      ::close(fd);
      ::unlink(temporary.c_str());
      return nullptr;
    }
    return std::make_unique<AtomicFile>(Key{}, target, temporary, file);
  }
  error = "cannot find a free temporary name beside " + target;
  return nullptr;
}

AtomicFile::~AtomicFile() {
  Abandon();
}

bool AtomicFile::Commit(std::string& error) {
  if (file_ == nullptr) {
    error = "the file " + target_ + " was already closed";
    return false;
  }
  // ferror also catches a write that failed earlier, even if this last flush succeeds.
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const std::string flushError = flushed ? "" : SystemError();
  const bool closed = std::fclose(file_) == 0;
  const std::string closeError = closed ? "" : SystemError();
  // fclose releases the stream even when it fails, so the pointer is dropped at once to prevent a
  // second close.
  file_ = nullptr;
  if (!flushed || !closed) {
    error = "cannot finish writing " + target_ + ": " + (flushed ? closeError : flushError);
    ::unlink(temporary_.c_str());
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = "cannot replace " + target_ + ": " + SystemError();
    ::unlink(temporary_.c_str());
    return false;
  }
  // Marks the file as committed, so the destructor's Abandon finds nothing to remove.
  temporary_.clear();
  return true;
}

// Can be called repeatedly, since each step clears the member it acted on.
void AtomicFile::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace hyxel
