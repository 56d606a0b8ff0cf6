// A collab_driver process: its own program folder and address, line
// commands on its standard input, one reply line each on its output.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "mesh_fixture.h"

extern char** environ;

class InstanceProcess {
 public:
  static constexpr int kLineBoundMs = 300000;

  // program: the driver to start (the collaboration driver, or the whole
  // program's driver).
  InstanceProcess(const std::vector<std::string>& args, const std::string& address,
                  const char* program = COLLAB_DRIVER) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    setenv("TESSALY_COLLAB_ADDRESS", address.c_str(), 1);
    setenv("TESSALY_COLLAB_PORT", std::to_string(kTestPort).c_str(), 1);
    setenv("TESSALY_COLLAB_STALL_MS", "5000", 1);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~InstanceProcess() {
    if (in_ >= 0) ::close(in_);
    Wait();
    ::close(out_);
  }
  InstanceProcess(const InstanceProcess&) = delete;
  InstanceProcess& operator=(const InstanceProcess&) = delete;

  // The next line of output; "<none>" after kLineBoundMs or at its end. The
  // bound is for a loaded machine: a whole program under ThreadSanitizer at
  // load 30 was seen to need more than a minute for its "ready". A driver
  // that works answers long before it.
  std::string ReadLine() {
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      char chunk[4096];
      ssize_t n = ::poll(&p, 1, kLineBoundMs) == 1 ? ::read(out_, chunk, sizeof chunk) : 0;
      if (n <= 0) return "<none>";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Ends its input, so it says goodbye and ends, and waits for it.
  void Quit() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    Wait();
  }
  // Waits until it has ended by itself, as a driver whose join failed does.
  void WaitForEnd() { Wait(); }
  // Ends it at once: no goodbye, its sockets closed by the system.
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

  // A driver that has ended (a join that failed) fails the asking test, and
  // the test program goes on: its closed input would otherwise end the whole
  // program with SIGPIPE.
  std::string Ask(const std::string& command) {
    Send(command);
    return ReadLine();
  }
  // The command only: its reply is the next ReadLine's, so that several
  // drivers can work on one command at once.
  void Send(const std::string& command) {
    std::string line = command + "\n";
    EXPECT_EQ(WriteWithoutPipeSignal(line), static_cast<ssize_t>(line.size()))
        << "the driver has ended, it was asked: " << command;
  }

 private:
  // SIGPIPE is held back on this thread only and taken off again, so that
  // nothing else in the test program handles a broken pipe differently.
  ssize_t WriteWithoutPipeSignal(const std::string& line) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t written = ::write(in_, line.data(), line.size());
    if (written < 0 && errno == EPIPE) {
      const timespec none{};
      while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
  }

  void Wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};
