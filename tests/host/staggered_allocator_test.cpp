// The particle columns' allocator: small arrays from the heap, large ones on huge pages of
// their own, each staggered inside its first page.

#include "host/staggered_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "host/narrow_column.h"
#include "utilities/huge_pages.h"

namespace hyxel::host {
namespace {

std::uintptr_t Address(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

TEST(StaggeredAllocatorTest, LargeColumnsStartInsideAHugePageAtOffsetsACacheLineApart) {
  std::set<std::uintptr_t> offsets;
  std::vector<Column<double>> columns(4);
  for (Column<double>& column : columns) {
    column.resize(3'000'000);  // 24 MB
    const std::uintptr_t offset = Address(column.data()) % kHugePageBytes;
    EXPECT_GT(offset, 0u);
    EXPECT_LE(offset, 4096u);
    EXPECT_EQ(offset % 64, 0u);
    offsets.insert(offset);
    // Every page of it holds what is written there, up to the last element.
    for (std::size_t i = 0; i < column.size(); i += 512) column[i] = static_cast<double>(i);
    column.back() = -1.0;
  }
  EXPECT_EQ(offsets.size(), columns.size());
  for (const Column<double>& column : columns) {
    EXPECT_EQ(column[512 * 1000], 512.0 * 1000);
    EXPECT_EQ(column.back(), -1.0);
  }
}

TEST(StaggeredAllocatorTest, ColumnsKeepTheirValuesWhileGrowingAndShrinkingAcrossTheLargeSize) {
  // From the heap to huge pages and back: each array goes back to where it came from.
  Column<std::uint32_t> column;
  const std::size_t large = kHugePagesFrom / sizeof(std::uint32_t) * 3;
  for (std::uint32_t i = 0; i < large; ++i) column.push_back(i * 7);
  for (const std::size_t size : {large / 4, std::size_t{100}, std::size_t{1}}) {
    SCOPED_TRACE(size);
    column.resize(size);
    column.shrink_to_fit();
    for (std::size_t i = 0; i < size; i += 97) ASSERT_EQ(column[i], i * 7);
  }
}

TEST(StaggeredAllocatorTest, HugePageStorageStartsOnAHugePageAndHoldsEveryByteAsked) {
  for (const std::size_t bytes : {std::size_t{1}, kHugePageBytes, kHugePageBytes + 1}) {
    SCOPED_TRACE(bytes);
    auto* start = static_cast<std::uint8_t*>(MapHugePages(bytes));
    EXPECT_EQ(Address(start) % kHugePageBytes, 0u);
    EXPECT_EQ(start[bytes - 1], 0);  // fresh pages read zero
    start[0] = 1;
    start[bytes - 1] = 2;  // both ends are mapped
    UnmapHugePages(start, bytes);
  }
}

}  // namespace
}  // namespace hyxel::host
