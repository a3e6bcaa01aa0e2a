// Writing through a temporary file and renaming it into place.

#include "utilities/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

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

// The file that a write to `target` replaces: `target` itself, or the file at the end of
// its chain of symbolic links, so that the link stays and the file it names gets the data.
// Refuses folders, devices, FIFOs and sockets: renaming over them would put a plain file
// where the user had something else.
std::optional<std::string> Destination(const std::string& target, std::string& error) {
  std::filesystem::path path = target;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    // A new file (or the one a link promises); other failures are named by the open.
    if (::lstat(path.c_str(), &status) != 0) return path.string();
    if (S_ISREG(status.st_mode)) return path.string();
    if (!S_ISLNK(status.st_mode)) {
      error = "cannot write " + target + ": " +
              (S_ISDIR(status.st_mode) ? "is a folder" : "not a regular file");
      return std::nullopt;
    }
    std::error_code failure;
    const std::filesystem::path link = std::filesystem::read_symlink(path, failure);
    if (failure) {
      error = "cannot write " + target + ": " + failure.message();
      return std::nullopt;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  error = "cannot write " + target + ": too many levels of symbolic links";
  return std::nullopt;
}

}  // namespace

AtomicFile::AtomicFile(Key, std::string target, std::string destination, std::string temporary,
                       std::FILE* file)
    : target_(std::move(target)),
      destination_(std::move(destination)),
      temporary_(std::move(temporary)),
      file_(file) {}

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& target, std::string& error) {
  static std::atomic<unsigned> counter{0};
  const std::optional<std::string> destination = Destination(target, error);
  if (!destination) return nullptr;
  // O_EXCL with a fresh name per try: never reuses or follows an existing file, and the
  // mode 0666 lets the user's umask decide the permissions, as for a plain fopen.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = *destination + ".tmp-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const std::string reason = SystemError();
      error = "cannot create " + target + ": " + reason;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      const std::string reason = SystemError();
      error = "cannot open " + target + " for writing: " + reason;
      ::close(fd);
      ::unlink(temporary.c_str());
      return nullptr;
    }
    return std::make_unique<AtomicFile>(Key{}, target, *destination, temporary, file);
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
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const std::string flushError = flushed ? "" : SystemError();
  const bool closed = std::fclose(file_) == 0;
  const std::string closeError = closed ? "" : SystemError();
  file_ = nullptr;
  if (!flushed || !closed) {
    error = "cannot finish writing " + target_ + ": " + (flushed ? closeError : flushError);
    ::unlink(temporary_.c_str());
    return false;
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    error = "cannot replace " + target_ + ": " + SystemError();
    ::unlink(temporary_.c_str());
    return false;
  }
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
