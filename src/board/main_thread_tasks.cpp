/*
 * Closures posted from any thread queue under one mutex and run in posting order on whichever
 * thread calls RunMainThreadTasks.
 */
#include "board/main_thread_tasks.h"
#include "platform/window.h"

#include <deque>
#include <mutex>

namespace {

std::mutex& TaskLock() {
  static std::mutex lock;
  return lock;
}

std::deque<std::function<void()>>& Tasks() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

}  // namespace

void PostMainThreadTask(std::function<void()> task) {
  if (!task) return;
  std::lock_guard guard(TaskLock());
  Tasks().push_back(std::move(task));
}

void RunMainThreadTasks() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard guard(TaskLock());
    // Taking the whole queue lets tasks run without the lock, so a task that posts another leaves
    // it for the next run.
    due.swap(Tasks());
  }
  for (auto& task : due) task();
  if (!due.empty()) RequestRedraw();  // what the tasks changed is shown
}
