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
// Throws std::system_error when the system gives no thread, as std::thread.
void StartDetachedThread(std::function<void()> body);
// For tests: while set, every thread start fails as when the system has no
// thread to give.
void RefuseThreadStartsForTest(bool refused);

// The program's own errands that may still be under way when it ends (the
// discovery of workspaces on the network, the asset refresh, the version
// query, page titles, the assistant's request, a received version's
// merge). They run detached and counted: StopProgramThreads asks them to
// end and waits until each has returned. An errand looks at
// ProgramThreadsStopping between its steps (a probe, a transfer's
// progress), so the wait is bounded by the time-out of the step in flight.
// An errand started while the threads are being stopped does not run; one
// whose thread cannot start throws as StartDetachedThread, and is not
// waited for.
void StartProgramThread(std::function<void()> body);
bool ProgramThreadsStopping();
void StopProgramThreads();

// While it lives, StopProgramThreads shuts the errand's socket down, so that
// a wait on it (a reply that may take its whole time-out) ends at once.
// Made after the socket and gone before it is closed.
class SocketStoppedWithProgram {
 public:
  explicit SocketStoppedWithProgram(int fd);
  ~SocketStoppedWithProgram();
  SocketStoppedWithProgram(const SocketStoppedWithProgram&) = delete;
  SocketStoppedWithProgram& operator=(const SocketStoppedWithProgram&) = delete;

 private:
  int fd_;
};
