// The storage the host keeps from freed nodes: handed out again zeroed, what a growing
// vector held carried over, small buffers left to the allocator.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/storage_pool.h"

namespace hyxel::host {
namespace {

constexpr std::size_t kLarge = StoragePool::kSmallestKept / sizeof(HxVector) + 1;

TEST(StoragePoolTest, FreedStorageComesBackZeroedAndKeepsWhatTheTargetHeld) {
  StoragePool pool;
  std::vector<HxVector> freed(kLarge, HxVector{1, 2, 3});
  const HxVector* memory = freed.data();
  pool.Keep(freed);
  EXPECT_TRUE(freed.empty());
  EXPECT_GE(pool.keptBytes(), StoragePool::kSmallestKept);

  std::vector<HxVector> points = {{7, 8, 9}};
  pool.Resize(points, kLarge - 5);
  EXPECT_EQ(points.data(), memory);  // the freed buffer, not a fresh one
  ASSERT_EQ(points.size(), kLarge - 5);
  EXPECT_EQ(points[0].z, 9.0);
  EXPECT_TRUE(std::all_of(points.begin() + 1, points.end(),
                          [](const HxVector& p) { return p.x == 0 && p.y == 0 && p.z == 0; }));

  std::vector<std::byte> tag(StoragePool::kSmallestKept * 2, std::byte{0xff});
  const std::byte* bytes = tag.data();
  pool.Keep(tag);
  std::vector<std::byte> data(3, std::byte{0x11});
  pool.Zeroed(data, StoragePool::kSmallestKept + 1);
  EXPECT_EQ(data.data(), bytes);
  EXPECT_EQ(data.size(), StoragePool::kSmallestKept + 1);
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::byte b) { return b == std::byte{0}; }));
}

TEST(StoragePoolTest, SmallBuffersAreNotKept) {
  StoragePool pool;
  std::vector<HxPolygon> small(10);
  pool.Keep(small);
  EXPECT_TRUE(small.empty());
  EXPECT_EQ(pool.keptBytes(), 0u);
}

}  // namespace
}  // namespace hyxel::host
