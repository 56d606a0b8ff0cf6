/*
 * Runs one task in rounds on the calling thread and every helper. RunOnAll publishes the task,
 * bumps round_, wakes the helpers, runs the task itself, then waits on done_ until running_
 * reaches zero. Each helper in Serve runs every round once by tracking the last round it saw. The
 * first exception is rethrown to the caller, with the caller's own taking precedence. The shared
 * fields are touched only under lock_.
 */
#include "storage/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

namespace {

std::atomic<WorkerPoolFault> g_fault{nullptr};

bool Faulted(WorkerPoolStep step, int thread) {
  WorkerPoolFault fault = g_fault.load();
  return fault && fault(step, thread);
}

void RunTask(const std::function<void()>& task, int thread) {
  if (Faulted(WorkerPoolStep::kRunTask, thread)) throw std::bad_alloc();
  task();
}

}  // namespace

void SetWorkerPoolFault(WorkerPoolFault fault) { g_fault.store(fault); }

WorkerPool::WorkerPool(int helpers) {
  try {
    // Reserving first means emplace_back never reallocates. A helper that fails to start ends the
    // loop and keeps the ones already started, which RunOnAll counts through helpers_.size().
    helpers_.reserve(static_cast<size_t>(std::max(helpers, 0)));
    for (int i = 1; i <= helpers; ++i) {
      if (Faulted(WorkerPoolStep::kStartHelper, i))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      helpers_.emplace_back([this, i] { Serve(i); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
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
    failure_ = nullptr;
    ++round_;
  }
  wake_.notify_all();
  std::exception_ptr failure;
  try {
    RunTask(task, 0);
  } catch (...) {
    failure = std::current_exception();
  }
  // The helpers still read the task and what it refers to: the caller
  // leaves only once they are done with it, whatever it threw.
  std::unique_lock guard(lock_);
  done_.wait(guard, [this] { return running_ == 0; });
  task_ = nullptr;
  if (!failure) failure = std::move(failure_);
  failure_ = nullptr;
  guard.unlock();
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Serve(int thread) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void()>* task;
    {
      std::unique_lock guard(lock_);
      // seen starts at 0, like round_, so a new helper waits for the first RunOnAll rather than
      // running a null task.
      wake_.wait(guard, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      task = task_;
    }
    std::exception_ptr failure;
    try {
      RunTask(*task, thread);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard guard(lock_);
    if (failure && !failure_) failure_ = std::move(failure);
    if (--running_ == 0) done_.notify_one();
  }
}

int WorkerPool::HelpersForReading() {
  // Past four readers the faults of one process stop overlapping.
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, and clamping to 1..4 then gives 0 helpers. An eight-core
  // machine gets 3.
  return static_cast<int>(std::clamp(cores, 1u, 4u)) - 1;
}
