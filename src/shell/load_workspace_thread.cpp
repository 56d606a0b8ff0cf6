#include "shell/load_workspace_thread.h"

#include <cstdio>

#include "board/view_state.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

StartLoadState g_startLoad;

void StartLoadState::SetStatusText(std::string_view gbk) {
  std::lock_guard guard(textLock_);
  GbkCopyToField(statusText_, sizeof statusText_, gbk);
}

std::string StartLoadState::StatusText() const {
  std::lock_guard guard(textLock_);
  return std::string(FieldText(statusText_, sizeof statusText_));
}

void StartLoadState::Reset() {
  loadState = kStartIdle;
  finished = false;
  SetStatusText("");
}

namespace {

constexpr const char* kInUseMessage = "无法打开工作区，它可能正在别处使用。";

// A load that cannot be used: the workspace is not kept held by a program
// that will not work on it, and the page can take the next choice.
int FailLoad(std::string_view message) {
  CloseWorkspaceHeader();
  g_startLoad.SetStatusText(message);
  g_startLoad.loadState = kStartIdle;
  return 0;
}

}  // namespace

int LoadWorkspaceThread() {
  g_startLoad.loadState = kStartLoading;
  HeaderPacing pacing;
  if (OpenWorkspaceHeader(&pacing) != 0) return FailLoad(kInUseMessage);
  ApplyHeaderPacing(pacing);
  if (LoadTimelineIndex() != 0) return FailLoad("工作区加载失败（时间线）");
  // A new workspace has nothing to repair; whatever the repair finds, the
  // load that follows decides.
  RepairWorkspace();
  int result = LoadWorkspace();
  if (result == kLoadWorkspaceUnavailable)
    return FailLoad(kInUseMessage);
  if (result < 0) {
    char message[64];
    std::snprintf(message, sizeof message, "工作区加载失败（错误 %d）", result);
    return FailLoad(message);
  }
  g_startLoad.finished = true;
  return 0;
}

void StartLoadWorkspace() {
  g_startLoad.SetStatusText("");
  g_workspaceLoadProgress.Reset();  // no bar left over from an earlier attempt
  g_startLoad.loadState = kStartLoading;
  StartDetachedThread([] { LoadWorkspaceThread(); });
}
