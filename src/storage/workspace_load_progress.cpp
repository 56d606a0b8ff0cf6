/*
 * Holds the load's progress for other threads: a percentage, a maximum, a result, a finished flag
 * and a text. Reset restores the defaults and Finish publishes the result.
 */
#include <cstring>

#include "platform/gbk.h"
#include "storage/workspace_load.h"

WorkspaceLoadProgress g_workspaceLoadProgress;
std::atomic<int32_t> g_newWorkspace{0};

void WorkspaceLoadProgress::Reset() {
  SetPercentage(0.0f);
  maximum_.store(100.0f, std::memory_order_relaxed);
  result_.store(kLoadDone, std::memory_order_relaxed);
  finished_.store(false, std::memory_order_release);
  SetText("");
}

// Text takes the same lock, so a reader never sees a half-copied text.
void WorkspaceLoadProgress::SetText(std::string_view gbk) {
  std::lock_guard guard(textLock_);
  GbkCopyToField(text_, sizeof text_, gbk);
}

std::string WorkspaceLoadProgress::Text() const {
  std::lock_guard guard(textLock_);
  return std::string(FieldText(text_, sizeof text_));
}

void WorkspaceLoadProgress::AddPercentage(float delta) {
  percentage_.fetch_add(delta, std::memory_order_relaxed);
}

void WorkspaceLoadProgress::Finish(LoadResult result) {
  result_.store(result, std::memory_order_relaxed);
  // The release store comes after the result store, so a thread that acquires finished also sees
  // that result.
  finished_.store(true, std::memory_order_release);
}
