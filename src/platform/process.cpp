#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/files.h"

extern char** environ;

pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir) {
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
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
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
