/*
 * Spawns the updater found beside the executable and waits for its exit code.
 */
#include "shell/entry/updater_launch.h"

#include "platform/dirs.h"
#include "platform/process.h"

std::string UpdaterPath() { return ExecutableDir() + "/update"; }

int LaunchUpdater() {
  pid_t pid = SpawnProcess(UpdaterPath(), {});
  if (pid < 0) return -1;
  return WaitProcess(pid);
}
