#pragma once
// The frames of a sequence command (`check --sequence`, `convert --sequence`) read on
// several threads: `--jobs N`, by default one per core. Results come back in frame order
// and the progress bar counts the frames done.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/in_order_results.h"
#include "utilities/thread_pool.h"

namespace hyxel::tool {

inline constexpr std::size_t kMaxJobs = 1024;

// The text of --jobs as a thread count, 1 to kMaxJobs; empty text is the default, the
// cores of the machine. Nullopt with a message naming the option otherwise.
std::optional<std::size_t> ParseJobs(std::string_view option, const std::string& text,
                                     std::string& error);

// Runs work(i) for every frame index below `count` on `jobs` threads and answers the
// results in index order. Each worker holds one frame at a time and at most twice `jobs`
// results wait to be collected, so memory stays bounded by the frames in flight.
// progress(done) runs on the calling thread. `work` must not throw.
template <typename Result>
std::vector<Result> RunFrameJobs(std::size_t count, std::size_t jobs,
                                 const std::function<Result(std::size_t)>& work,
                                 const std::function<void(std::size_t)>& progress) {
  std::vector<Result> results(count);
  ThreadPool pool(jobs > 1 ? jobs : 0);
  progress(0);
  RunInOrder<Result>(
      pool, count, jobs > 1 ? 2 * jobs : 1, work,
      [&results](std::size_t i, Result& result) { results[i] = std::move(result); }, progress);
  return results;
}

}  // namespace hyxel::tool
