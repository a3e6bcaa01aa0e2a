#pragma once
// Work on a pool whose results are handed over in order: the frames of a sequence read on
// several threads and reported first to last, with a bounded number of results held.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "utilities/thread_pool.h"

namespace hyxel {

// Runs work(i) for i in 0 .. count - 1 on `pool` and calls deliver(i, result) on the
// calling thread in ascending i. At most `inFlight` pieces are running or waiting to be
// delivered at any time, so memory stays bounded by that many results. After each piece
// ends, progress(done) runs on the calling thread with the number of pieces ended so far.
// A pool without workers runs everything on the caller, one piece after the other. `work`
// must not throw; catch inside it and put the failure in the result.
template <typename Result, typename Work, typename Deliver, typename Progress>
void RunInOrder(ThreadPool& pool, std::size_t count, std::size_t inFlight, Work work,
                Deliver deliver, Progress progress) {
  if (pool.size() == 0 || inFlight <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = work(i);
      progress(i + 1);
      deliver(i, result);
    }
    return;
  }
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::optional<Result>> slots(inFlight);  // piece i lives in slot i % inFlight
  std::size_t done = 0;
  std::size_t started = 0;
  std::size_t running = 0;
  const auto start = [&](std::size_t i) {
    ++running;
    pool.Submit([&, i] {
      Result result = work(i);
      std::lock_guard lock(mutex);
      slots[i % inFlight].emplace(std::move(result));
      ++done;
      --running;
      ended.notify_all();
    });
  };
  std::unique_lock lock(mutex);
  // The workers use the locals above: whatever happens here, wait for them before leaving.
  std::exception_ptr failure;
  try {
    for (; started < std::min(count, inFlight); ++started) start(started);
    std::size_t shownDone = 0;
    for (std::size_t next = 0; next < count;) {
      ended.wait(lock, [&] { return done != shownDone || slots[next % inFlight].has_value(); });
      if (done != shownDone) {
        shownDone = done;
        lock.unlock();
        progress(shownDone);
        lock.lock();
      }
      while (next < count && slots[next % inFlight].has_value()) {
        Result result = std::move(*slots[next % inFlight]);
        slots[next % inFlight].reset();
        lock.unlock();
        deliver(next, result);
        lock.lock();
        ++next;
        if (started < count) start(started++);
      }
    }
    // The last pieces may end while earlier ones are delivered: the bar still ends full.
    if (shownDone != count) {
      lock.unlock();
      progress(count);
      lock.lock();
    }
  } catch (...) {
    failure = std::current_exception();
    if (!lock.owns_lock()) lock.lock();
  }
  ended.wait(lock, [&] { return running == 0; });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace hyxel
