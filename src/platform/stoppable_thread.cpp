/*
 * Stop holds the lock while it joins, so a Start from another thread waits until the old body has
 * returned.
 */
#include "platform/stoppable_thread.h"

#include <algorithm>

#include "platform/clock.h"

void StoppableThread::Start(std::function<void()> body) {
  std::lock_guard guard(lock_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread(std::move(body));
}

void StoppableThread::Stop() {
  std::lock_guard guard(lock_);
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

bool StoppableThread::SleepWhileRunning(uint32_t ms) {
  while (ms > 0) {
    if (stop_.load()) return false;
    const uint32_t slice = std::min<uint32_t>(ms, 100);
    // A 250 ms sleep runs as 100, 100 and 50, with the stop flag checked between slices.
    Sleep(slice);
    ms -= slice;
  }
  return !stop_.load();
}
