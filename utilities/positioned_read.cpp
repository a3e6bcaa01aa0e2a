// Reading a range of a file at its own offset.

#include "utilities/positioned_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace hyxel {

// Fills the whole span with repeated pread calls, because one call may return fewer bytes than
// asked. The count in done moves both the file offset and the target forward.
bool ReadFileAt(std::FILE* file, std::uint64_t offset, std::span<std::byte> out,
                std::string& error) {
  if (file == nullptr) {
    error = "no open file";
    return false;
  }
  const int descriptor = ::fileno(file);
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    // off_t is signed, so a larger offset must be stopped before the cast below.
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      error = "cannot read at byte " + std::to_string(at);
      return false;
    }
    const ssize_t got =
        ::pread(descriptor, out.data() + done, out.size() - done, static_cast<off_t>(at));
    // A signal came before any byte was read; the same range is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::string("read error: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {
      error = "the file ended early";
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace hyxel
