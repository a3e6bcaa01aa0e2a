#pragma once
// Reading a range of an open file at its own offset (pread), without moving the stream's
// position: several threads can read different parts of one file at once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace hyxel {

// Fills `out` with the bytes of `file` from `offset` on. False with `error` set ("read
// error: ...", "the file ended early") when it cannot.
bool ReadFileAt(std::FILE* file, std::uint64_t offset, std::span<std::byte> out,
                std::string& error);

}  // namespace hyxel
