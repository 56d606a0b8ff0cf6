#include "shell/entry/load_workspace_thread.h"

#include <cstdio>

#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "collab/collab_server.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "shell/view/user_notice.h"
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
  loadState = StartLoadPhase::kIdle;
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
  g_startLoad.loadState = StartLoadPhase::kIdle;
  return 0;
}

}  // namespace

int LoadWorkspaceThread() {
  g_startLoad.loadState = StartLoadPhase::kLoading;
  HeaderPacing pacing;
  if (OpenWorkspaceHeader(&pacing) != kHeaderOk) return FailLoad(kInUseMessage);
  ApplyHeaderPacing(pacing);
  if (LoadTimelineIndex() != kTimelineOk) return FailLoad("工作区加载失败（时间线）");
  // A new workspace has nothing to repair; whatever the repair finds, the
  // load that follows decides.
  RepairWorkspace();
  LoadResult result = LoadWorkspace();
  if (result == kLoadWorkspaceUnavailable)
    return FailLoad(kInUseMessage);
  if (result == kLoadNotWritten)
    return FailLoad("工作区无法写入（磁盘已满或只读），修改将无法保存");
  if (result != kLoadDone && result != kLoadCreated) {
    char message[64];
    std::snprintf(message, sizeof message, "工作区加载失败（错误 %d）",
                  static_cast<int>(result));
    return FailLoad(message);
  }
  if (HeaderFoundDamaged())
    PostMainThreadTask([] {
      ShowNotice(
          "工作区的设置文件已损坏，已按默认设置打开：视图锁密码已清除，窗口与面板恢复默认。"
          "原文件保存在工作区的 repair 文件夹中。");
    });
  SetWorkspaceServable(true);
  g_startLoad.finished = true;
  return 0;
}

void StartLoadWorkspace() {
  g_startLoad.SetStatusText("");
  g_workspaceLoadProgress.Reset();  // no bar left over from an earlier attempt
  g_startLoad.loadState = StartLoadPhase::kLoading;
  StartDetachedThread([] { LoadWorkspaceThread(); });
}
