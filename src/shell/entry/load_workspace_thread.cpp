#include "shell/entry/load_workspace_thread.h"

#include <cstdio>
#include <new>
#include <string>

#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "collab/collab_server.h"
#include "collab/hosting.h"
#include "collab/join_status.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "shell/view/user_notice.h"
#include "storage/repair_backup.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

StartLoadState g_startLoad;

void StartLoadState::SetStatusText(std::string_view gbk) {
  std::lock_guard guard(textLock_);
  std::string dropped;
  g_joinStatus.TakeReport(&joinReportsTaken_, &dropped);
  GbkCopyToField(statusText_, sizeof statusText_, gbk);
}

void StartLoadState::FollowJoinStatus() {
  std::lock_guard guard(textLock_);
  std::string text;
  if (g_joinStatus.TakeReport(&joinReportsTaken_, &text))
    GbkCopyToField(statusText_, sizeof statusText_, text);
}

void StartLoadState::ForgetJoinReports() {
  std::lock_guard guard(textLock_);
  std::string dropped;
  g_joinStatus.TakeReport(&joinReportsTaken_, &dropped);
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
// that will not work on it, and the page can take the next choice. A
// joined copy's session ends with it: its peers' changes must not land in
// the workspace opened next, nor that workspace's changes reach them.
int FailLoad(std::string_view message) {
  EndCollabSession();
  CloseWorkspaceHeader();
  g_startLoad.SetStatusText(message);
  g_startLoad.loadState = StartLoadPhase::kIdle;
  return 0;
}

int OpenAndLoad() {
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
  // Mends told at the first open that succeeds after them, this one's or
  // an earlier one's that went no further; the list on disk goes once the
  // notice is up.
  uint8_t untold = UntoldRepairs();
  if (HeaderFoundDamaged()) untold |= kUntoldHeaderReset;
  if (untold != 0)
    PostMainThreadTask([untold] {
      std::string text;
      if (untold & kUntoldHeaderReset)
        text += "工作区的设置文件丢失或已损坏，已按默认设置打开：视图锁密码已清除，窗口与面板恢复默认。";
      if (untold & kUntoldFilesDamaged)
        text += "工作区中有文件丢失、为空或不完整（例如断电造成），已修复。";
      ShowNotice(text + "原文件与修复说明保存在工作区的 repair 文件夹中。");
      UntoldRepairsTold();
    });
  SetWorkspaceServable(true);
  g_startLoad.finished = true;
  return 0;
}

}  // namespace

int LoadWorkspaceThread() {
  g_startLoad.loadState = StartLoadPhase::kLoading;
  try {
    return OpenAndLoad();
  } catch (const std::bad_alloc&) {
    // Any step may find memory gone (a workspace of very many cases); the
    // page says so and stays usable.
    return FailLoad("工作区加载失败（内存不足）");
  }
}

void StartLoadWorkspace() {
  g_startLoad.SetStatusText("");
  // A join reports its copy's folder before it starts the load; the text
  // the load sets when it fails comes after it and stays.
  g_startLoad.FollowJoinStatus();
  g_workspaceLoadProgress.Reset();  // no bar left over from an earlier attempt
  g_startLoad.loadState = StartLoadPhase::kLoading;
  StartDetachedThread([] { LoadWorkspaceThread(); });
}
