// The worker threads of the pool and the pieces of one ForEach.

#include "utilities/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>

namespace hyxel {

namespace {

constexpr std::size_t kSharedReadThreads = 8;

std::mutex sharedReadMutex;
std::size_t sharedReadLimit = kSharedReadThreads;
bool sharedReadStarted = false;

// What the caller and the helpers of one ForEach share. Helpers that start after every
// piece was taken only look at `next`, so the state lives as long as its last helper.
struct ForEachState {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* body = nullptr;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;
  std::size_t firstFailed = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure;

  // Takes pieces until none is left.
  void Run() {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      bool skip;
      {
        std::lock_guard lock(mutex);
        skip = i > firstFailed;
      }
      std::exception_ptr thrown;
      if (!skip) {
        try {
          (*body)(i);
        } catch (...) {
          thrown = std::current_exception();
        }
      }
      std::lock_guard lock(mutex);
      if (thrown && i < firstFailed) {
        firstFailed = i;
        failure = thrown;
      }
      if (++done == count) finished.notify_all();
    }
  }
};

}  // namespace

ThreadPool::ThreadPool(std::size_t threads) {
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ThreadPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, and nothing is left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void ThreadPool::Submit(std::function<void()> task) {
  if (workers_.empty()) {
    task();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  if (workers_.empty()) {  // the first failure stops the rest, as with helpers
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  auto state = std::make_shared<ForEachState>();
  state->count = count;
  state->body = &body;
  const std::size_t helpers = std::min(count - 1, workers_.size());
  for (std::size_t i = 0; i < helpers; ++i) Submit([state] { state->Run(); });
  state->Run();
  std::unique_lock lock(state->mutex);
  state->finished.wait(lock, [&] { return state->done == count; });
  if (state->failure) std::rethrow_exception(state->failure);
}

std::size_t HardwareThreads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

ThreadPool& SharedReadPool() {
  static ThreadPool pool([] {
    std::lock_guard lock(sharedReadMutex);
    sharedReadStarted = true;
    return std::max<std::size_t>(1, std::min(HardwareThreads(), sharedReadLimit)) - 1;
  }());
  return pool;
}

bool LimitSharedReadThreads(std::size_t threads) {
  std::lock_guard lock(sharedReadMutex);
  if (sharedReadStarted) return false;
  sharedReadLimit = threads;
  return true;
}

}  // namespace hyxel
