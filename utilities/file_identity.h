#pragma once
// What tells one state of a file from another without reading it: the file it is (device
// and file id), its size and its modification time. A file rewritten in place or replaced
// by a new one has another identity.

#include <cstdint>
#include <cstdio>

namespace hyxel {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t fileId = 0;
  std::int64_t size = -1;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; the default identity when the system does not tell it.
FileIdentity IdentityOf(std::FILE* file);

}  // namespace hyxel
