#include "platform/threads.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_threadStartsRefused{false};

}  // namespace

void StartDetachedThread(std::function<void()> body) {
  if (g_threadStartsRefused.load())
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  std::thread(std::move(body)).detach();
}

void RefuseThreadStartsForTest(bool refused) { g_threadStartsRefused = refused; }

namespace {

// The errands under way. Never taken apart: an errand may still be ending
// while the process does.
struct ProgramThreads {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
  std::atomic<bool> stopping{false};
  std::vector<int> sockets;  // the sockets errands wait on
};

ProgramThreads& Errands() {
  static auto* errands = new ProgramThreads;
  return *errands;
}

}  // namespace

void StartProgramThread(std::function<void()> body) {
  ProgramThreads& e = Errands();
  {
    std::lock_guard guard(e.lock);
    if (e.stopping.load()) return;
    ++e.running;
  }
  // Detached, and counted: the end waits for the count, so a process that
  // ends between errands leaves no thread unjoined.
  try {
    StartDetachedThread([body = std::move(body)]() mutable {
      body();
      body = nullptr;  // what the errand holds goes before the end hears of it
      ProgramThreads& e = Errands();
      std::lock_guard guard(e.lock);
      --e.running;
      e.ended.notify_all();
    });
  } catch (...) {
    // No thread was made: nothing will end it, so the end must not wait.
    std::lock_guard guard(e.lock);
    --e.running;
    e.ended.notify_all();
    throw;
  }
}

bool ProgramThreadsStopping() { return Errands().stopping.load(); }

void StopProgramThreads() {
  ProgramThreads& e = Errands();
  std::unique_lock guard(e.lock);
  e.stopping = true;
  for (int fd : e.sockets) ::shutdown(fd, SHUT_RDWR);
  e.ended.wait(guard, [&e] { return e.running == 0; });
  // A program that goes on (a test, or a start window shown again) may
  // start its errands again.
  e.stopping = false;
}

SocketStoppedWithProgram::SocketStoppedWithProgram(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  ProgramThreads& e = Errands();
  std::lock_guard guard(e.lock);
  if (e.stopping.load()) ::shutdown(fd_, SHUT_RDWR);
  e.sockets.push_back(fd_);
}

SocketStoppedWithProgram::~SocketStoppedWithProgram() {
  if (fd_ < 0) return;
  ProgramThreads& e = Errands();
  std::lock_guard guard(e.lock);
  auto at = std::find(e.sockets.begin(), e.sockets.end(), fd_);
  if (at != e.sockets.end()) e.sockets.erase(at);
}
