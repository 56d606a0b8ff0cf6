// A thread that ends when asked, for the program's periodic work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A thread of the program's own that ends when asked: its body loops while
// SleepWhileRunning says so, which sleeps through the clock seam
// (platform/clock.h) in tenths of a second, so that a stop is seen soon.
// Start does nothing while the thread runs; Stop returns once it is joined,
// and a later Start runs it again. Made with new and never destroyed, so
// that a thread still running when the process exits does not end it.
class StoppableThread {
 public:
  void Start(std::function<void()> body);
  void Stop();
  // Sleeps ms; false, at once, when a stop has been asked.
  bool SleepWhileRunning(uint32_t ms);

 private:
  std::mutex lock_;  // Start and Stop
  std::thread thread_;
  std::atomic<bool> stop_{false};
};
