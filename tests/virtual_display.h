// A virtual X server for the tests that need the real desktop: Xvfb picks a
// free display itself and writes its number to a pipe once it accepts
// connections, so there is nothing to guess and nothing to wait out.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"

class VirtualDisplay {
 public:
  static bool Installed() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }

  // Starts the server with one screen ("640x480x24") and points DISPLAY at
  // it. False when it did not start.
  bool Start(const char* screen) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    if (ready[1] == 3) {  // dup2 onto itself would keep close-on-exec
      int moved = ::fcntl(3, F_DUPFD_CLOEXEC, 4);
      ::close(3);
      ready[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);  // the copy is inherited
    std::string size = screen;
    char arg0[] = "Xvfb", arg1[] = "-displayfd", arg2[] = "3", arg3[] = "-screen", arg4[] = "0",
         arg6[] = "-nolisten", arg7[] = "tcp";
    char* argv[] = {arg0, arg1, arg2, arg3, arg4, size.data(), arg6, arg7, nullptr};
    int rc = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (rc != 0) pid_ = -1;
    std::string number;
    char c;
    while (pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (pid_ <= 0 || number.empty()) return false;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    // With a display and no session bus, libdbus (under SDL's video) starts
    // a bus itself, forking this threaded process; under the sanitizers the
    // child can wait for ever on a lock another thread held at the fork. An
    // address where no bus answers makes it give up at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessaly-tests-have-no-session-bus", 0);
    return true;
  }

  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      WaitProcess(pid_);
    }
    pid_ = -1;
  }

  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};
