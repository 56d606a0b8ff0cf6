// Critical sections and thread start.
#pragma once

#include <functional>
#include <mutex>

// A recursive lock, entered again by the thread that holds it. Satisfies
// Lockable, so std::lock_guard and std::unique_lock work with it.
class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex m_;
};

using CriticalSectionGuard = std::lock_guard<CriticalSection>;

// Starts a thread that runs on its own until it returns or the process ends.
void StartDetachedThread(std::function<void()> body);
