// Loading the chosen workspace while the start page shows its progress, and
// the state through which the load reports to the page (a join reports
// through its own status, collab/join_status.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

enum class StartLoadPhase : uint8_t {
  kIdle,     // no load runs; the page takes actions (unless a join runs)
  kLoading,  // the progress bar is shown
};

// Written by the load thread (and the page's status line follows a join's
// reports here), read by the page every frame.
class StartLoadState {
 public:
  static constexpr size_t kStatusTextMax = 63;

  std::atomic<StartLoadPhase> loadState{StartLoadPhase::kIdle};
  // Set once the workspace is loaded whole; ends the start window.
  std::atomic<bool> finished{false};

  // A text set here is newer than every join report made before it: a
  // report not yet shown is dropped, so it never lands over this text.
  void SetStatusText(std::string_view gbk);
  std::string StatusText() const;

  // The status line takes the join's latest report, if one came since the
  // last taken or dropped.
  void FollowJoinStatus();
  // Reports made so far are not shown (they belong to an earlier page).
  void ForgetJoinReports();

  // Idle, not finished, no text: a fresh start window.
  void Reset();

 private:
  mutable std::mutex textLock_;
  char statusText_[kStatusTextMax + 1] = {};
  uint32_t joinReportsTaken_ = 0;  // under textLock_
};

extern StartLoadState g_startLoad;

// The thread body: opens the header set by SetWorkspacePath, loads the
// timeline, repairs and loads the workspace. A load that fails anywhere,
// memory running out included, leaves the workspace unheld, its error in
// the status text and the page idle; only a whole load sets the finished
// flag. Returns 0.
int LoadWorkspaceThread();

// Marks the page loading and starts LoadWorkspaceThread. The mark is set
// before the thread exists, so a second click in the next frame cannot
// start a second load. The status line starts empty, or with the report of
// the join that started the load (the folder its copy went to).
void StartLoadWorkspace();
