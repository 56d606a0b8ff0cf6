// A few threads that run one task side by side with the thread that hands
// it to them. The load reads the case files of a board this way: every
// file read makes new pages resident, and the page faults and reads of
// different cases overlap instead of queueing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // Starts up to `helpers` threads (0: every task runs on the caller
  // alone). Helpers the system has no thread or memory for are done
  // without: the caller and the others share their work.
  explicit WorkerPool(int helpers);
  // Waits for the helpers to end.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task on every helper and on the calling thread at once, and
  // returns when all of them have returned. The task shares out its work
  // itself (for example through an atomic counter). A task that throws on
  // any thread (memory ran out) throws here, once every thread has left it.
  void RunOnAll(const std::function<void()>& task);

  // The helpers a pool for reading files should have on this machine.
  static int HelpersForReading();

 private:
  void Serve(int thread);

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* task_ = nullptr;  // set by RunOnAll, read by helpers
  uint64_t round_ = 0;                           // bumped for every task
  int running_ = 0;                              // helpers still in the current task
  std::exception_ptr failure_;                   // the first a helper threw this round
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

// A seam for tests: asked before each helper starts (thread 1, 2, ...) and
// before a thread runs a task (0 is the calling thread); true makes the
// start fail as a system out of threads fails it, or the task run out of
// memory on that thread.
enum class WorkerPoolStep : uint8_t { kStartHelper, kRunTask };
using WorkerPoolFault = bool (*)(WorkerPoolStep step, int thread);
void SetWorkerPoolFault(WorkerPoolFault fault);
