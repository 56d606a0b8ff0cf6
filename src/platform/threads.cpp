#include "platform/threads.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

void StartDetachedThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

namespace {

struct ProgramThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

std::mutex g_programThreadsLock;
std::atomic<bool> g_programThreadsStopping{false};

// Never taken apart: a thread still joinable when the process ends must not
// end it from a destructor.
std::vector<ProgramThread>& ProgramThreads() {
  static auto* threads = new std::vector<ProgramThread>;
  return *threads;
}

// The sockets errands wait on, under g_programThreadsLock.
std::vector<int>& ProgramThreadSockets() {
  static auto* sockets = new std::vector<int>;
  return *sockets;
}

}  // namespace

void StartProgramThread(std::function<void()> body) {
  std::vector<ProgramThread> finished;
  {
    std::lock_guard guard(g_programThreadsLock);
    if (g_programThreadsStopping.load()) return;
    auto& threads = ProgramThreads();
    // Errands that have ended are joined as new ones start, so that a long
    // run holds only those still under way.
    auto ended = std::stable_partition(threads.begin(), threads.end(),
                                       [](const ProgramThread& t) { return !t.done->load(); });
    std::move(ended, threads.end(), std::back_inserter(finished));
    threads.erase(ended, threads.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads.push_back({std::thread([body = std::move(body), done] {
                         body();
                         done->store(true);
                       }),
                       done});
  }
  for (ProgramThread& t : finished) t.thread.join();
}

bool ProgramThreadsStopping() { return g_programThreadsStopping.load(); }

void StopProgramThreads() {
  std::vector<ProgramThread> threads;
  {
    std::lock_guard guard(g_programThreadsLock);
    g_programThreadsStopping = true;
    threads.swap(ProgramThreads());
    for (int fd : ProgramThreadSockets()) ::shutdown(fd, SHUT_RDWR);
  }
  for (ProgramThread& t : threads) t.thread.join();
  // A program that goes on (a test, or a start window shown again) may
  // start its errands again.
  std::lock_guard guard(g_programThreadsLock);
  g_programThreadsStopping = false;
}

SocketStoppedWithProgram::SocketStoppedWithProgram(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  std::lock_guard guard(g_programThreadsLock);
  if (g_programThreadsStopping.load()) ::shutdown(fd_, SHUT_RDWR);
  ProgramThreadSockets().push_back(fd_);
}

SocketStoppedWithProgram::~SocketStoppedWithProgram() {
  if (fd_ < 0) return;
  std::lock_guard guard(g_programThreadsLock);
  auto& sockets = ProgramThreadSockets();
  auto at = std::find(sockets.begin(), sockets.end(), fd_);
  if (at != sockets.end()) sockets.erase(at);
}
