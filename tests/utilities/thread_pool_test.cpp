// The thread pool: every piece once, nesting on one pool, failures; results handed over in order.

#include "utilities/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "utilities/in_order_results.h"

namespace hyxel {
namespace {

TEST(ThreadPoolTest, ForEachRunsEveryPieceOnce) {
  for (std::size_t threads : {0, 1, 3}) {
    ThreadPool pool(threads);
    for (std::size_t count : {0, 1, 2, 100}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " pieces");
      std::vector<std::atomic<int>> runs(count);
      pool.ForEach(count, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    }
  }
}

TEST(ThreadPoolTest, ForEachInsideAWorkerOfTheSamePoolFinishes) {
  // Every worker runs an outer piece that waits for inner pieces on the same pool: the
  // callers take the inner pieces themselves.
  ThreadPool pool(2);
  std::atomic<int> inner{0};
  pool.ForEach(6, [&](std::size_t) {
    pool.ForEach(8, [&](std::size_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++inner;
    });
  });
  EXPECT_EQ(inner.load(), 48);
}

TEST(ThreadPoolTest, ForEachRethrowsTheLowestFailureAndSkipsLaterPieces) {
  ThreadPool pool(3);
  std::atomic<int> ranAfter{0};
  try {
    pool.ForEach(200, [&](std::size_t i) {
      if (i == 7 || i == 3) throw std::runtime_error("piece " + std::to_string(i));
      if (i > 150) ++ranAfter;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    FAIL() << "nothing was thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "piece 3");
  }
  EXPECT_LT(ranAfter.load(), 49);  // pieces taken after the failure was known did not run
}

TEST(RunInOrderTest, DeliversInOrderWithABoundedNumberOfResultsHeld) {
  for (std::size_t threads : {0, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ThreadPool pool(threads);
    constexpr std::size_t kCount = 60;
    constexpr std::size_t kInFlight = 5;
    std::atomic<int> held{0};
    std::atomic<int> mostHeld{0};
    std::vector<std::size_t> delivered;
    std::vector<std::size_t> progress;
    RunInOrder<std::size_t>(
        pool, kCount, kInFlight,
        [&](std::size_t i) {
          const int now = ++held;
          for (int seen = mostHeld; now > seen && !mostHeld.compare_exchange_weak(seen, now);) {
          }
          // Later pieces end sooner, so they finish out of order.
          std::this_thread::sleep_for(std::chrono::microseconds(50 * (kCount - i) % 700));
          return i * i;
        },
        [&](std::size_t i, std::size_t& result) {
          EXPECT_EQ(result, i * i);
          delivered.push_back(i);
          --held;
        },
        [&](std::size_t done) { progress.push_back(done); });
    ASSERT_EQ(delivered.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(delivered[i], i);
    EXPECT_LE(mostHeld.load(), static_cast<int>(threads == 0 ? 1 : kInFlight));
    if (threads > 0) {
      EXPECT_GT(mostHeld.load(), 1);
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), kCount);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
  }
}

}  // namespace
}  // namespace hyxel
