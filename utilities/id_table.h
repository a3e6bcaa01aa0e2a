#pragma once
// A table of 32-bit ids in which a fixed marker stands for an empty entry.

#include <cstdint>
#include <vector>

namespace hyxel {

inline constexpr std::int32_t kEmptyIdEntry = INT32_MIN;  // 0x80000000

struct IdTable {
  std::vector<std::int32_t> entries;
};

// Sets every entry to the empty marker; a null table is ignored.
void ResetIdTable(IdTable* table);

}  // namespace hyxel
