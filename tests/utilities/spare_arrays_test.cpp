// The spare arrays that frame reads take their storage from.

#include "utilities/spare_arrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace hyxel {
namespace {

TEST(SpareArraysTest, HandsBackFreedStorageEmptyAndOnlyWhenItHoldsTheCount) {
  using Floats = SpareArrays<std::vector<float>>;
  Floats::Drop();
  const std::size_t large = kSmallestSpareBytes / sizeof(float) * 2;
  std::vector<float> array(large, 7.0f);
  const float* storage = array.data();
  Floats::Keep(array);
  EXPECT_TRUE(array.empty());
  EXPECT_GE(SpareBytes(), large * sizeof(float));

  // A count the spare cannot hold gets new storage, and the outgrown spare is freed.
  std::vector<float> bigger = Floats::Take(large * 2);
  EXPECT_TRUE(bigger.empty());
  EXPECT_GE(bigger.capacity(), large * 2);
  Floats::Keep(bigger);
  const std::vector<float> taken = Floats::Take(large);
  EXPECT_TRUE(taken.empty());
  EXPECT_GE(taken.capacity(), large * 2);  // the larger one, the only spare left
  EXPECT_NE(taken.data(), storage);

  // Small arrays are left to the allocator.
  const std::size_t held = SpareBytes();
  std::vector<float> small(16, 1.0f);
  Floats::Keep(small);
  EXPECT_TRUE(small.empty());
  EXPECT_EQ(SpareBytes(), held);
}

}  // namespace
}  // namespace hyxel
