// Critical sections and thread start.
#pragma once

#include <functional>
#include <mutex>

// A recursive lock, entered again by the thread that holds it. Satisfies
// Lockable, so std::lock_guard and std::unique_lock work with it.
class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex m_;
};

using CriticalSectionGuard = std::lock_guard<CriticalSection>;

// Starts a thread that runs on its own until it returns or the process ends.
// Throws std::system_error when the system gives no thread, as std::thread.
//
// The threads started this way, and what ends each:
// - the store's writer (storage/store_writer) and the folder syncer
//   (storage/folder_sync): one each, started by the first write or sync and
//   kept for the process, waiting on its queue; the end waits until the
//   writer's queue is empty and the folders queued before it are synced
//   (FinishStoreWrites, SyncQueuedFolders).
// - the record memory's filler (storage/record_memory): keeps a few blocks
//   ready; it only takes memory, so the process ends over it.
// - a workspace load (shell/entry/load_workspace_thread) and a board load
//   (board/state/board_switch): one at a time, each ending with its load;
//   what it found is handed to the main thread as a task.
// - the join of a workspace on the network (collab/join_workspace): one at a
//   time, ending when the join succeeds or fails; each network step is
//   bounded by the collaboration's connect and stall time-outs.
// - a connection to the collaboration server (collab/collab_server): one per
//   connection, ending when the peer goes; StopCollabServer shuts every
//   socket down and waits until each has ended.
// - the desktop opener's reaper (platform/opener): waits for the xdg-open it
//   started and ends with it.
// - the clipboard: the watcher of the desktop's clipboard owner, ended and
//   waited for by StopClipboardWatcher; a read for later and a hand-over to
//   xclip, each ending within the clipboard's answer time.
// - an updater session's threads (updater/updater_session): counted in the
//   session's threadsRunning, which the updater waits on before it ends.
// The program's errands below are started through StartProgramThread.
void StartDetachedThread(std::function<void()> body);
// For tests: while set, every thread start fails as when the system has no
// thread to give.
void RefuseThreadStartsForTest(bool refused);

// The program's own errands that may still be under way when it ends (the
// discovery of workspaces on the network, the asset refresh, the version
// query, page titles, the assistant's request, a received version's
// merge). They run detached and counted: StopProgramThreads asks them to
// end and waits until each has returned. An errand looks at
// ProgramThreadsStopping between its steps (a probe, a transfer's
// progress), so the wait is bounded by the time-out of the step in flight.
// An errand started while the threads are being stopped does not run; one
// whose thread cannot start throws as StartDetachedThread, and is not
// waited for.
void StartProgramThread(std::function<void()> body);
bool ProgramThreadsStopping();
void StopProgramThreads();

// While it lives, StopProgramThreads shuts the errand's socket down, so that
// a wait on it (a reply that may take its whole time-out) ends at once.
// Made after the socket and gone before it is closed.
class SocketStoppedWithProgram {
 public:
  explicit SocketStoppedWithProgram(int fd);
  ~SocketStoppedWithProgram();
  SocketStoppedWithProgram(const SocketStoppedWithProgram&) = delete;
  SocketStoppedWithProgram& operator=(const SocketStoppedWithProgram&) = delete;

 private:
  int fd_;
};
