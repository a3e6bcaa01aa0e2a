#pragma once
// A small pool of worker threads for work that splits into independent pieces: the channel
// blocks of one frame, the frames of a sequence.
//
// ForEach lets the calling thread take pieces too, so a pool never waits on itself: a
// caller that is itself a worker of some pool (a frame read on the frame pool that reads its
// channels on the shared pool) still finishes when every other worker is busy.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hyxel {

class ThreadPool {
 public:
  // Starts `threads` workers; with 0, Submit and ForEach run everything on the caller, in
  // order and without locking.
  explicit ThreadPool(std::size_t threads);
  // Runs what was submitted, then joins the workers.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  std::size_t size() const { return workers_.size(); }

  // Queues `task` for a worker (runs it at once without workers). The task must not throw.
  void Submit(std::function<void()> task);

  // Runs body(0) .. body(count - 1), each once, on the caller and the workers, and returns
  // when all have ended. When a body throws, the pieces not yet started are skipped and the
  // exception of the lowest piece that threw is rethrown here.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& body);

 private:
  void Work();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
};

// The cores of this machine (at least 1).
std::size_t HardwareThreads();

// A pool shared by the readers for the pieces of one file: at most 8 threads in all,
// counting the caller, started at its first use.
ThreadPool& SharedReadPool();

// Caps the threads of SharedReadPool, counting the caller (1: every piece runs on the
// caller and no thread is started). Only a call before the pool's first use counts; false
// when the pool already exists. The plug-in library sets 1: inside a host, every read runs
// on the host thread that asks for it.
bool LimitSharedReadThreads(std::size_t threads);

}  // namespace hyxel
