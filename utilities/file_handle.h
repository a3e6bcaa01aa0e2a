#pragma once
// An OS file stream that closes itself.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace hyxel {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` like fopen. A read-only open does not wait for a writer when the path is a
// FIFO (the readers then refuse it as no regular file instead of hanging).
inline FileHandle OpenFile(const std::string& path, const char* mode) {
  const std::string_view m(mode);
  if (m.empty() || m[0] != 'r' || m.find('+') != std::string_view::npos) {
    return FileHandle(std::fopen(path.c_str(), mode));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file =
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? ::fdopen(fd, mode) : nullptr;
  if (file == nullptr) ::close(fd);
  return FileHandle(file);
}

}  // namespace hyxel
