/*
 * Narrows a stat result to device, inode, size and modification time in fixed-width fields, the
 * nanoseconds telling apart same-second rewrites.
 */
#include "utilities/file_identity.h"

#include <sys/stat.h>

namespace hyxel {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::int64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec),
          static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace hyxel
