#include "board/state/main_thread_tasks.h"
#include "platform/window.h"

#include <deque>
#include <mutex>

namespace {

// Never destroyed: detached workers (a board load, a title fetch) may still
// post while the process runs its exit handlers.
std::mutex& TaskLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::deque<std::function<void()>>& Tasks() {
  static auto* tasks = new std::deque<std::function<void()>>;
  return *tasks;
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
    due.swap(Tasks());
  }
  for (auto& task : due) task();
  if (!due.empty()) RequestRedraw();  // what the tasks changed is shown
}

void ForgetMainThreadTasks() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard guard(TaskLock());
    dropped.swap(Tasks());
  }
}
