#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace {

// The child's stdin/stdout: a pipe end to dup onto it, or /dev/null (-1).
struct ChildStreams {
  int stdinFd = -1;
  int stdoutFd = -1;
  bool redirect = false;
};

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& workDir, const ChildStreams& streams) {
  std::string path = OsPath(program);
  std::vector<std::string> osArgs;
  osArgs.reserve(args.size() + 1);
  osArgs.push_back(path);
  for (const auto& a : args) osArgs.push_back(a);
  std::vector<char*> argv;
  for (auto& a : osArgs) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string dir = workDir.empty() ? std::string() : OsPath(workDir);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (streams.redirect) {
    if (streams.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.stdinFd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.stdoutFd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with default signal handling even where we ignore
  // SIGPIPE, since ignored signals would otherwise stay ignored across exec.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // A bare name ("xdg-open", "zenity") is a program on PATH; exec would take
  // it as a file of the current folder instead.
  const bool bareName = path.find('/') == std::string::npos;
  int rc = bareName ? posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), environ)
                    : posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits, without reaping it, until the child has ended or timeoutMs have
// passed since start. True when it has ended (or cannot be waited for, which
// WaitProcess then reports).
bool EndsInTime(pid_t pid, uint32_t start, int timeoutMs) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (info.si_pid != 0) return true;
    if (GetTickCount() - start >= static_cast<uint32_t>(timeoutMs)) return false;
    Sleep(5);
  }
}

}  // namespace

pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir) {
  return Spawn(program, args, workDir, ChildStreams{});
}

int WaitProcess(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string* stdinData, std::string* stdoutData, int timeoutMs,
               size_t maxOutput) {
  // A child that exits before reading all its input must not take us down.
  static std::once_flag ignorePipeSignal;
  std::call_once(ignorePipeSignal, [] { ::signal(SIGPIPE, SIG_IGN); });
  // [0] is the read end, [1] the write end of each pipe.
  UniqueFd in[2], out[2];
  auto makePipe = [](UniqueFd ends[2]) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ends[0].reset(fds[0]);
    ends[1].reset(fds[1]);
    return true;
  };
  if ((stdinData && !makePipe(in)) || (stdoutData && !makePipe(out))) return -1;
  ChildStreams streams{in[0].get(), out[1].get(), true};
  pid_t pid = Spawn(program, args, {}, streams);
  // The child's ends are its own now.
  in[0].reset();
  out[1].reset();
  if (pid < 0) return -1;
  if (stdoutData) stdoutData->clear();

  // Feed stdin and drain stdout together, so that neither pipe can fill up
  // and stall the child.
  size_t written = 0;
  if (in[1].valid() && stdinData->empty()) in[1].reset();
  if (in[1].valid()) ::fcntl(in[1].get(), F_SETFL, O_NONBLOCK);
  uint32_t start = GetTickCount();
  bool timedOut = false;
  while (in[1].valid() || out[0].valid()) {
    pollfd fds[2];
    int n = 0;
    if (in[1].valid()) fds[n++] = {in[1].get(), POLLOUT, 0};
    if (out[0].valid()) fds[n++] = {out[0].get(), POLLIN, 0};
    int wait = -1;
    if (timeoutMs > 0) {
      uint32_t spent = GetTickCount() - start;
      if (spent >= static_cast<uint32_t>(timeoutMs)) {
        timedOut = true;
        break;
      }
      wait = timeoutMs - static_cast<int>(spent);
    }
    int r = ::poll(fds, static_cast<nfds_t>(n), wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1].get()) {
        ssize_t w = ::write(in[1].get(), stdinData->data() + written, stdinData->size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == stdinData->size())
          in[1].reset();
      } else {
        char buf[65536];
        ssize_t got = ::read(out[0].get(), buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0 || stdoutData->size() + static_cast<size_t>(got) > maxOutput)
          out[0].reset();
        else
          stdoutData->append(buf, static_cast<size_t>(got));
      }
    }
  }
  in[1].reset();
  out[0].reset();
  // A child may close its output and still run on: the time-out covers its
  // end too, not only the pipes.
  if (!timedOut && timeoutMs > 0) timedOut = !EndsInTime(pid, start, timeoutMs);
  if (timedOut) ::kill(pid, SIGKILL);
  int code = WaitProcess(pid);
  return timedOut ? -1 : code;
}
