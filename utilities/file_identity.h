#pragma once
// What tells one state of a file from another without reading it: the file it is (device
// and file id), its size and its modification time. A file rewritten in place or replaced
// by a new one has another identity.

#include <cstdint>

struct stat;

namespace hyxel {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t fileId = 0;
  std::int64_t size = -1;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of a file from its status as the system reports it.
FileIdentity IdentityOf(const struct stat& status);

}  // namespace hyxel
