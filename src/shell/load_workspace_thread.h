// Loading the chosen workspace while the start page shows its progress, and
// the state through which the load (and a join) report to the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// loadState values.
inline constexpr int32_t kStartIdle = -1;     // the page takes actions
inline constexpr int32_t kStartLoading = 0;   // progress bar shown
inline constexpr int32_t kStartMessage = 1;   // a join runs; the status text alone

// Written by the load and join threads, read by the page every frame.
class StartLoadState {
 public:
  static constexpr size_t kStatusTextMax = 63;

  std::atomic<int32_t> loadState{kStartIdle};
  // Set once the workspace is loaded whole; ends the start window.
  std::atomic<bool> finished{false};

  void SetStatusText(std::string_view gbk);
  std::string StatusText() const;

  // Idle, not finished, no text: a fresh start window.
  void Reset();

 private:
  mutable std::mutex textLock_;
  char statusText_[kStatusTextMax + 1] = {};
};

extern StartLoadState g_startLoad;

// The thread body: opens the header set by SetWorkspacePath, loads the
// timeline, repairs and loads the workspace. A load that fails anywhere
// leaves the workspace unheld, its error in the status text and the page
// idle; only a whole load sets the finished flag. Returns 0.
int LoadWorkspaceThread();

// Marks the page loading and starts LoadWorkspaceThread. The mark is set
// before the thread exists, so a second click in the next frame cannot
// start a second load.
void StartLoadWorkspace();
