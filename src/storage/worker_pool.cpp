#include "storage/worker_pool.h"

#include <algorithm>

WorkerPool::WorkerPool(int helpers) {
  for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::RunOnAll(const std::function<void()>& task) {
  {
    std::lock_guard guard(lock_);
    task_ = &task;
    running_ = static_cast<int>(helpers_.size());
    ++round_;
  }
  wake_.notify_all();
  task();
  std::unique_lock guard(lock_);
  done_.wait(guard, [this] { return running_ == 0; });
  task_ = nullptr;
}

void WorkerPool::Serve() {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void()>* task;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      task = task_;
    }
    (*task)();
    std::lock_guard guard(lock_);
    if (--running_ == 0) done_.notify_one();
  }
}

int WorkerPool::HelpersForReading() {
  // Past four readers the faults of one process stop overlapping.
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u)) - 1;
}
